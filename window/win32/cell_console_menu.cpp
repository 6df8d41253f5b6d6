// The right-click menu: copying and selecting are the console's own; the
// rest goes through its owner.

#include <windowsx.h>

#include "window/win32/cell_console.h"
#include "window/win32/wide_text.h"

namespace relay::win32 {

namespace {

// Numbering starts at 1 because TrackPopupMenu returns 0 when the menu is dismissed, and that 0
// must fall to the default case.
enum MenuItem : UINT { kCopy = 1, kSelectAll, kClear, kSave, kRecord };

HMENU BuildMenu(bool can_copy, const ConsoleMenuActions& actions) {
  HMENU menu = ::CreatePopupMenu();
  ::AppendMenuW(menu, MF_STRING | (can_copy ? MF_ENABLED : MF_GRAYED), kCopy, L"Copiar\tCtrl+C");
  ::AppendMenuW(menu, MF_STRING, kSelectAll, L"Selecionar tudo\tCtrl+A");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kClear, L"Limpar");
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, kSave, L"Salvar log como…");
  const bool record = actions.record_enabled && actions.record_enabled();
  // The caption is asked for each time the menu is built, so it can change between openings. The
  // fixed text is used when no caption function was set.
  const std::wstring record_caption =
      actions.record_caption ? Wide(actions.record_caption()) : L"Gravar tráfego em arquivo…";
  ::AppendMenuW(menu, MF_STRING | (record ? MF_ENABLED : MF_GRAYED), kRecord,
                record_caption.c_str());
  return menu;
}

void Run(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

void CellConsole::ShowMenu(LPARAM at) {
  POINT point{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {  // from the keyboard: at the caret
    const std::int64_t row = editor_.CaretLine() - editor_.FirstVisibleLine();
    point = {CellX(editor_.CaretColumn()), static_cast<int>(row + 1) * line_height_};
    ::ClientToScreen(window_, &point);
  }
  HMENU menu = BuildMenu(editor_.HasSelection(), menu_);
  const UINT chosen = static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                         point.x, point.y, 0, window_, nullptr));
  ::DestroyMenu(menu);
  switch (chosen) {
    case kCopy:
      return CopySelection();
    case kSelectAll:
      return SelectAll();
    case kClear:
      return Run(menu_.clear);
    case kSave:
      return Run(menu_.save_log);
    case kRecord:
      return Run(menu_.toggle_recording);
    default:
      return;
  }
}

}  // namespace relay::win32
