#include "BdTeste.h"
#include "EcrasTeste.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "TextosLongos/CasosTextoLongo.h"

#include <QScreen>
#include <QTest>

// Every screen, dialog and list that shows a stored or typed text, with that
// text 60, 80 and 150 characters long, in words and in one unbroken run, on
// both terminal screens and in the three languages: no window larger than
// the screen, no button or field off its window or cut, no list scrolling
// sideways, every text whole, wrapped or ending in "…".
//
// CTest runs it in parts, one per area and language
// (VELMORANTE_TEXTOS_AREA, VELMORANTE_TEXTOS_IDIOMA); by hand, unset, it
// runs every case.
class TesteTextosLongos : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void textoLongoNoEcra_data();
    void textoLongoNoEcra();
};

namespace {
struct Area {
    const char *nome;
    QList<CasoTextoLongo> (*casos)();
};
const Area AREAS[] = {
    {"sala", casosSala},
    {"venda", casosVenda},
    {"catalogo", casosCatalogo},
    {"dispositivos", casosDispositivos},
    {"gestao", casosGestao},
    {"mensagens", casosMensagens},
};

bool escolhida(const char *variavel, const QString &valor)
{
    const QString pedida = qEnvironmentVariable(variavel);
    return pedida.isEmpty() || pedida == valor;
}
} // namespace

void TesteTextosLongos::textoLongoNoEcra_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("caso");
    QTest::addColumn<int>("comprimento");
    QTest::addColumn<bool>("espacos");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("idioma");
    int linhas = 0;
    for (const Area &area : AREAS) {
        if (!escolhida("VELMORANTE_TEXTOS_AREA", QString::fromLatin1(area.nome)))
            continue;
        const QList<CasoTextoLongo> casos = area.casos();
        for (int i = 0; i < casos.size(); ++i)
            for (const char *idioma : {"pt", "en", "nl"}) {
                if (!escolhida("VELMORANTE_TEXTOS_IDIOMA", QString::fromLatin1(idioma)))
                    continue;
                for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)})
                    for (const int comprimento : {60, 80, 150})
                        for (const bool espacos : {true, false}) {
                            QTest::addRow("%s %s, %d %s, %s %dx%d", qPrintable(casos.at(i).ecra),
                                          qPrintable(casos.at(i).campo), comprimento,
                                          espacos ? "words" : "unbroken", idioma, tamanho.width(), tamanho.height())
                                << QString::fromLatin1(area.nome) << i << comprimento << espacos << tamanho
                                << QString::fromLatin1(idioma);
                            ++linhas;
                        }
            }
    }
    if (linhas == 0) // an area without cases yet
        QTest::newRow("no case") << QString() << -1 << 0 << false << QSize() << QString();
}

void TesteTextosLongos::textoLongoNoEcra()
{
    QFETCH(QString, area);
    QFETCH(int, caso);
    QFETCH(int, comprimento);
    QFETCH(bool, espacos);
    QFETCH(QSize, tamanho);
    QFETCH(QString, idioma);
    if (caso < 0)
        QSKIP("no case in this area");
    QList<CasoTextoLongo> casos;
    for (const Area &a : AREAS)
        if (area == QLatin1String(a.nome))
            casos = a.casos();
    QVERIFY(caso < casos.size());
    QScreen *ecra = EcrasTeste::ecra(tamanho);
    QVERIFY(ecra);

    BdTeste bd;
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    GuiaoDialogos guiao;
    ContextoTextoLongo contexto{bd, guiao, LarguraEcra::textoLongo(comprimento, espacos), idioma, ecra, {}, 0};
    casos.at(caso).correr(contexto);
    I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(contexto.verificados > 0, "the case checked no window");
    QVERIFY2(contexto.problemas.isEmpty(), qPrintable(contexto.problemas.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TesteTextosLongos)
#include "tst_TextosLongos.moc"
