// What the window asks of the operator: the error box and the file dialog.
// windows.h comes before the headers that build on it.
// clang-format off
#include <windows.h>
#include <commdlg.h>
// clang-format on

#include "window/win32/form_window.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

// "Texto simples (*.txt)" filters "*.txt": the pattern is what the brackets
// hold, as the dialog's filter pairs want it.
std::wstring FilterPairs(const std::vector<std::string>& filters) {
  std::wstring pairs;
  for (const std::string& filter : filters) {
    const std::size_t open = filter.rfind('(');
    const std::size_t close = filter.rfind(')');
    const std::string pattern = open != std::string::npos && close > open
                                    ? filter.substr(open + 1, close - open - 1)
                                    : std::string("*.*");
    pairs += Wide(filter) + L'\0' + Wide(pattern) + L'\0';
  }
  return pairs + L'\0';
}

}  // namespace

void FormWindow::ShowError(const std::string& text) {
  ::MessageBoxW(window_, Wide(text).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

std::string FormWindow::HomeFolder() const {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"USERPROFILE", folder, MAX_PATH);
  return length > 0 && length < MAX_PATH ? Utf8(folder) : std::string();
}

std::optional<panel::FileAnswer> FormWindow::AskForFile(const panel::FileQuestion& question) {
  const std::wstring filters = FilterPairs(question.filters);
  const std::wstring caption = Wide(question.caption);
  const std::wstring folder = Wide(question.folder);
  std::wstring path(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filters.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(question.filter + 1);
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = caption.c_str();
  dialog.lpstrDefExt = L"txt";
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
  path.resize(path.find(L'\0'));
  return panel::FileAnswer{Utf8(path), static_cast<int>(dialog.nFilterIndex) - 1};
}

}  // namespace relay::win32
