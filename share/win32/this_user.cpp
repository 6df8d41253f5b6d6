/*
 * Tells processes apart by the user SID in their access tokens, and builds a security descriptor
 * around this process's own SID. RunsAsThisUser and the ThisUserOnly constructor both start with
 * TokenUserOf and read the SID through SidOf. The check turns a failed lookup into false, while
 * the constructor throws, so a constructed ThisUserOnly has its descriptor.
 */
#include "share/win32/this_user.h"

#include <sddl.h>

#include <string>
#include <system_error>
#include <vector>

#include "os/win32/error_code_win32.h"
#include "os/win32/unique_handle.h"

namespace relay::share {
namespace {

// The TOKEN_USER of `process`'s token, in a buffer of its own size; empty
// when it cannot be read.
std::vector<BYTE> TokenUserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
  const relay::os::UniqueHandle owned(token);
  DWORD size = 0;
  // This call has no buffer and is expected to fail: it only reports the size needed, as SIDs vary
  // in length.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) return {};
  return user;
}

// The SID lies inside the buffer, so the vector must not be empty and must outlive the pointer.
PSID SidOf(std::vector<BYTE>& token_user) {
  return reinterpret_cast<TOKEN_USER*>(token_user.data())->User.Sid;
}

[[noreturn]] void ThrowLastError(const char* what) {
  throw std::system_error(relay::os::ErrorCodeOf(GetLastError()), what);
}

}  // namespace

bool RunsAsThisUser(DWORD process_id) {
  std::vector<BYTE> ours = TokenUserOf(GetCurrentProcess());
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr || ours.empty()) return false;
  const relay::os::UniqueHandle owned(process);
  std::vector<BYTE> theirs = TokenUserOf(process);
  return !theirs.empty() && EqualSid(SidOf(ours), SidOf(theirs));
}

// "D:P" a protected DACL, not one inherited; one ACE: allow (A) generic
// all (GA) to the user's SID.
ThisUserOnly::ThisUserOnly() {
  std::vector<BYTE> ours = TokenUserOf(GetCurrentProcess());
  if (ours.empty()) ThrowLastError("cannot read this process's user");
  LPWSTR sid_text = nullptr;
  if (!ConvertSidToStringSidW(SidOf(ours), &sid_text)) ThrowLastError("cannot name the user");
  const std::wstring sddl = L"D:P(A;;GA;;;" + std::wstring(sid_text) + L")";
  LocalFree(sid_text);
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor_, nullptr))
    ThrowLastError("cannot make a security descriptor");
  // The attributes only point to the descriptor, so it must live as long as they are used; the
  // destructor frees it.
  attributes_ = {sizeof(attributes_), descriptor_, FALSE};
}

ThisUserOnly::~ThisUserOnly() { LocalFree(descriptor_); }

}  // namespace relay::share
