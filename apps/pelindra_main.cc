// Pelindra.exe stand-in for the demo: the village application itself lies
// outside this project. The updater starts it at the end of the chain; this
// one only shows that it was started, and from where.
#include <QApplication>
#include <QDir>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("<h3>Pelindra.exe started</h3>"
                               "<p>The upgrade chain has handed over to the village "
                               "application.</p><p>Folder: %1</p>"
                               "<p><i>(demo stand-in; close this window to end)</i></p>")
                    .arg(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())));
  window.setWindowTitle(QStringLiteral("Pelindra"));
  window.setMargin(24);
  window.show();
  return QApplication::exec();
}
