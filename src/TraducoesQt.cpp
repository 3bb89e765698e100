#include "TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSet>
#include <QTranslator>

#include <memory>

namespace {
// The toolkit's catalogue of each language. The system's one full Portuguese
// catalogue is Brazilian: its European one is the toolkit's older texts only,
// with slips ("FIcheiros do tipo:"), and with the Brazilian one under it a
// dialog spoke both.
QString catalogo(const QString &lingua)
{
    if (lingua == QLatin1String("pt"))
        return QStringLiteral("qt_pt_BR");
    if (lingua == QLatin1String("nl"))
        return QStringLiteral("qt_nl");
    return {};
}

// The contexts of the toolkit's windows and of the widgets inside them.
bool daJanela(const char *contexto)
{
    static const QSet<QByteArray> contextos = {
        "CloseButton", "Print Device Input Slot", "Print Device Output Bin", "QAbstractSpinBox", "QColorDialog",
        "QComboBox", "QCupsJobWidget", "QCupsPrinterSupport", "QDialog", "QDialogButtonBox", "QDirModel",
        "QErrorMessage", "QFileDialog", "QFileSystemModel", "QFontDialog", "QInputDialog", "QKeySequenceEdit",
        "QLineEdit", "QMessageBox", "QPageSetupWidget", "QPageSize", "QPlatformTheme", "QPrintDialog",
        "QPrintPreviewDialog", "QPrintPropertiesDialog", "QPrintPropertiesWidget", "QPrintSettingsOutput",
        "QPrintWidget", "QProgressDialog", "QScrollBar", "QShortcut", "QTabBar", "QUnicodeControlCharacterMenu",
        "QWhatsThisAction", "QWidget", "QWidgetTextControl", "QWizard"};
    return contextos.contains(QByteArray(contexto));
}

class TradutorDasJanelas : public QTranslator
{
public:
    // False when the language needs none or its catalogue is not installed.
    bool carregar(const QString &lingua)
    {
        const QString nome = catalogo(lingua);
        m_catalogo = std::make_unique<QTranslator>();
        return !nome.isEmpty() && m_catalogo->load(nome, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    QString translate(const char *contexto, const char *texto, const char *desambiguacao, int n) const override
    {
        if (!m_catalogo || !contexto || !daJanela(contexto))
            return {};
        return m_catalogo->translate(contexto, texto, desambiguacao, n);
    }

    bool isEmpty() const override { return !m_catalogo || m_catalogo->isEmpty(); }

private:
    std::unique_ptr<QTranslator> m_catalogo;
};

QString g_aplicada = QStringLiteral("en");
} // namespace

void TraducoesQt::aplicar(const QString &lingua)
{
    static TradutorDasJanelas tradutor;
    if (!QCoreApplication::instance() || lingua == g_aplicada)
        return;
    QCoreApplication::removeTranslator(&tradutor);
    if (tradutor.carregar(lingua))
        QCoreApplication::installTranslator(&tradutor);
    g_aplicada = lingua;
}
