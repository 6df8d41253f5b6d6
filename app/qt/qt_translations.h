#pragma once

class QCoreApplication;

// Puts Qt's own texts (the file dialogs, the text fields' context menus, the
// message boxes' buttons) in the window's language, Brazilian Portuguese,
// whatever the system's language: the window's own texts are Portuguese
// everywhere. Qt's catalogue comes from where Qt keeps its translations
// (Debian's qt6-translations-l10n); without it Qt's texts stay English.
// Returns whether the catalogue was found.
bool LoadQtTranslations(QCoreApplication& app);
