#include "window/win32/accessible_controls.h"

// windows.h with WIN32_LEAN_AND_MEAN leaves COM out; these bring it in.
#include <objbase.h>
#include <oleauto.h>
// After the COM headers, which it needs.
#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <mutex>
#include <string>

#include "window/win32/wide_text.h"

namespace relay::win32 {

// What one control answers. Read by the accessible objects, which a client
// may keep after the control is gone: they share it.
class AccessibleControls::Answers : public std::enable_shared_from_this<Answers> {
 public:
  explicit Answers(HWND control) : control_(control) {}

  std::wstring Name() const {
    std::lock_guard lock(mutex_);
    return name_;
  }
  std::wstring Description() const {
    std::lock_guard lock(mutex_);
    return description_;
  }
  void SetName(std::wstring name) { Change(name_, std::move(name), EVENT_OBJECT_NAMECHANGE); }
  void SetDescription(std::wstring description) {
    Change(description_, std::move(description), EVENT_OBJECT_DESCRIPTIONCHANGE);
  }
  HWND Control() const { return control_; }

 private:
  void Change(std::wstring& field, std::wstring text, DWORD event) {
    {
      std::lock_guard lock(mutex_);
      if (field == text) return;
      field = std::move(text);
    }
    ::NotifyWinEvent(event, control_, OBJID_CLIENT, CHILDID_SELF);
  }

  const HWND control_;
  mutable std::mutex mutex_;
  std::wstring name_;
  std::wstring description_;
};

namespace {

constexpr UINT_PTR kAnswersSubclass = 0x41434331;
// From the interface's declaration: the import library's IID_IAccessible is
// the address of a stub, not the identifier, in a static link.
const IID kAccessibleId = __uuidof(IAccessible);

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// An answer of ours, or S_FALSE with none, as the system's objects say "no
// text"; a null string when there is no memory for one.
HRESULT Answer(const std::wstring& text, BSTR* out) {
  *out = nullptr;
  if (text.empty()) return S_FALSE;
  *out = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's accessible object for a control, with the name and the
// description of the control itself taken from its answers. Every other
// question, and these two of a child, goes to the system's object.
class AnsweringAccessible final : public IAccessible {
 public:
  AnsweringAccessible(IAccessible* standard,
                      std::shared_ptr<const AccessibleControls::Answers> answers)
      : standard_(standard), answers_(std::move(answers)) {
    standard_->AddRef();
  }
  AnsweringAccessible(const AnsweringAccessible&) = delete;
  AnsweringAccessible& operator=(const AnsweringAccessible&) = delete;

  // IUnknown. The system's other interfaces (IEnumVARIANT for the children,
  // IOleWindow for the control's window) are its object's own.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == kAccessibleId) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    return standard_->QueryInterface(id, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // What is ours.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    const std::wstring ours = IsSelf(child) ? answers_->Name() : std::wstring();
    if (ours.empty()) return standard_->get_accName(child, name);
    return Answer(ours, name);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (description == nullptr) return E_POINTER;
    if (!IsSelf(child)) return standard_->get_accDescription(child, description);
    return Answer(answers_->Description(), description);
  }

  // IDispatch, and the rest of IAccessible: the system's.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(id, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override {
    return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                             argument_error);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG how, VARIANT child) override {
    return standard_->accSelect(how, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
    return standard_->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~AnsweringAccessible() { standard_->Release(); }

  IAccessible* const standard_;
  const std::shared_ptr<const AccessibleControls::Answers> answers_;
  std::atomic<ULONG> references_{1};
};

// The object handed to a client that asks the control for its client area;
// 0, the system's answer, when it cannot be made.
LRESULT AnswerObjectRequest(const AccessibleControls::Answers& answers, WPARAM flags) {
  IAccessible* standard = nullptr;
  if (FAILED(::CreateStdAccessibleObject(answers.Control(), OBJID_CLIENT, kAccessibleId,
                                         reinterpret_cast<void**>(&standard))))
    return 0;
  auto* ours = new AnsweringAccessible(standard, answers.shared_from_this());
  standard->Release();
  const LRESULT result = ::LresultFromObject(kAccessibleId, flags, ours);
  ours->Release();  // the result holds its own reference
  return result;
}

LRESULT CALLBACK AnsweringProcedure(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR, DWORD_PTR data) {
  const auto& answers = *reinterpret_cast<const AccessibleControls::Answers*>(data);
  // The object id travels in the low 32 bits, sign-extended or not.
  if (message == WM_GETOBJECT && static_cast<LONG>(lparam) == OBJID_CLIENT) {
    if (const LRESULT result = AnswerObjectRequest(answers, wparam); result != 0) return result;
  }
  if (message == WM_NCDESTROY)
    ::RemoveWindowSubclass(control, AnsweringProcedure, kAnswersSubclass);
  return ::DefSubclassProc(control, message, wparam, lparam);
}

}  // namespace

AccessibleControls::AccessibleControls() {
  const HRESULT joined = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // S_FALSE: joined already, which still wants its CoUninitialize.
  joined_apartment_ = SUCCEEDED(joined);
}

// The controls are gone by now as a rule; one that is not stops answering.
AccessibleControls::~AccessibleControls() {
  for (const auto& [control, answers] : answers_) {
    if (::IsWindow(control)) ::RemoveWindowSubclass(control, AnsweringProcedure, kAnswersSubclass);
  }
  answers_.clear();
  if (joined_apartment_) ::CoUninitialize();
}

AccessibleControls::Answers& AccessibleControls::AnswersFor(HWND control) {
  auto& answers = answers_[control];
  if (answers == nullptr) {
    answers = std::make_shared<Answers>(control);
    ::SetWindowSubclass(control, AnsweringProcedure, kAnswersSubclass,
                        reinterpret_cast<DWORD_PTR>(answers.get()));
  }
  return *answers;
}

void AccessibleControls::SetName(HWND control, std::string_view name) {
  AnswersFor(control).SetName(Wide(name));
}

void AccessibleControls::SetDescription(HWND control, std::string_view description) {
  AnswersFor(control).SetDescription(Wide(description));
}

}  // namespace relay::win32
