#include "BdTeste.h"
#include "EcrasTeste.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "TextosLongos/CasosTextoLongo.h"

#include <QScreen>
#include <QTest>
#include <memory>

// Every screen, dialog and list that shows a stored or typed text, with that
// text 60, 80 and 150 characters long, in words, in one unbroken run, and as
// a short word before an unbroken run, on both terminal screens and in the
// three languages: no window larger than the screen, no button or field off
// its window or cut, no list scrolling sideways, every text whole, wrapped or
// ending in "…" with as much of it as its room allows and no room of its row
// left empty.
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
    void initTestCase();
    void textoLongoNoEcra_data();
    void textoLongoNoEcra();

private:
    // One migrated store, closed: each row works on its own copy.
    std::unique_ptr<BdTeste> m_semente;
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

// How the long text is written.
enum Forma { Palavras, Corrido, PalavraECorrido };
const char *const FORMAS[] = {"words", "unbroken", "word + unbroken"};

QString textoNaForma(int comprimento, int forma)
{
    return forma == PalavraECorrido ? LarguraEcra::palavraETextoCorrido(comprimento)
                                    : LarguraEcra::textoLongo(comprimento, forma == Palavras);
}

bool escolhida(const char *variavel, const QString &valor)
{
    const QString pedida = qEnvironmentVariable(variavel);
    return pedida.isEmpty() || pedida == valor;
}
} // namespace

void TesteTextosLongos::initTestCase()
{
    m_semente = std::make_unique<BdTeste>();
    m_semente->db()->desligar();
}

void TesteTextosLongos::textoLongoNoEcra_data()
{
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("caso");
    QTest::addColumn<int>("comprimento");
    QTest::addColumn<int>("forma");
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
                        for (const int forma : {Palavras, Corrido, PalavraECorrido}) {
                            QTest::addRow("%s %s, %d %s, %s %dx%d", qPrintable(casos.at(i).ecra),
                                          qPrintable(casos.at(i).campo), comprimento, FORMAS[forma], idioma,
                                          tamanho.width(), tamanho.height())
                                << QString::fromLatin1(area.nome) << i << comprimento << forma << tamanho
                                << QString::fromLatin1(idioma);
                            ++linhas;
                        }
            }
    }
    if (linhas == 0) // an area without cases yet
        QTest::newRow("no case") << QString() << -1 << 0 << 0 << QSize() << QString();
}

void TesteTextosLongos::textoLongoNoEcra()
{
    QFETCH(QString, area);
    QFETCH(int, caso);
    QFETCH(int, comprimento);
    QFETCH(int, forma);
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

    BdTeste bd(m_semente->caminho());
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    GuiaoDialogos guiao;
    ContextoTextoLongo contexto{bd, guiao, textoNaForma(comprimento, forma), idioma, ecra, {}, 0};
    casos.at(caso).correr(contexto);
    I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt"));
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(contexto.verificados > 0, "the case checked no window");
    QVERIFY2(contexto.problemas.isEmpty(), qPrintable(contexto.problemas.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TesteTextosLongos)
#include "tst_TextosLongos.moc"
