/*
 * Loads one fixed qtbase catalogue and installs it, all or nothing.
 */
#include "app/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtTranslations(QCoreApplication& app) {
  auto* translator = new QTranslator(&app);  // lives as long as the application
  const bool loaded =
      translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                       QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (!loaded || !QCoreApplication::installTranslator(translator)) {
    // Deleting the child also detaches it from app, so a failure leaves nothing behind until exit.
    delete translator;
    return false;
  }
  return true;
}
