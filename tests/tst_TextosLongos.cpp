#include "BdTeste.h"
#include "EcrasTeste.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "PastaTeste.h"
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
// CTest runs it in parts, one per area, language and screen
// (VELMORANTE_TEXTOS_AREA, VELMORANTE_TEXTOS_IDIOMA, VELMORANTE_TEXTOS_ECRA);
// by hand, unset, it runs every case.
class TesteTextosLongos : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void textoLongoNoEcra_data();
    void textoLongoNoEcra();

private:
    // One migrated store, closed: each row works on a copy of it.
    std::unique_ptr<BdTeste> m_semente;
    // The rows' store, put back to the seed before each row under the same
    // connection, so a case's windows can outlive a row.
    std::unique_ptr<BdTeste> m_bd;
    // The windows the last row's case kept, for the case, screen and language
    // of `m_chaveGuardadas`.
    QString m_chaveGuardadas;
    std::any m_guardadas;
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
    PastaTeste::definicoesProprias();
    m_semente = std::make_unique<BdTeste>();
    m_semente->db()->desligar();
    m_bd = std::make_unique<BdTeste>(m_semente->caminho());
}

void TesteTextosLongos::cleanupTestCase()
{
    m_guardadas.reset();
    m_bd.reset();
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
                for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
                    const QString ecra = QStringLiteral("%1x%2").arg(tamanho.width()).arg(tamanho.height());
                    if (!escolhida("VELMORANTE_TEXTOS_ECRA", ecra))
                        continue;
                    for (const int comprimento : {60, 80, 150})
                        for (const int forma : {Palavras, Corrido, PalavraECorrido}) {
                            QTest::addRow("%s %s, %d %s, %s %s", qPrintable(casos.at(i).ecra),
                                          qPrintable(casos.at(i).campo), comprimento, FORMAS[forma], idioma,
                                          qPrintable(ecra))
                                << QString::fromLatin1(area.nome) << i << comprimento << forma << tamanho
                                << QString::fromLatin1(idioma);
                            ++linhas;
                        }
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

    // Another case, screen or language: the last one's windows go before the
    // store they were built on is put back.
    const QString chave = QStringLiteral("%1 %2 %3 %4").arg(area).arg(caso).arg(idioma).arg(ecra->name());
    if (chave != m_chaveGuardadas)
        m_guardadas.reset();
    m_chaveGuardadas = chave;
    QVERIFY2(m_bd->reporDe(m_semente->caminho()), qPrintable(m_bd->db()->ultimoErro()));
    BdTeste &bd = *m_bd;
    I18n::definirIdiomaGlobal(bd.db(), idioma);
    GuiaoDialogos guiao;
    ContextoTextoLongo contexto{bd, guiao, m_guardadas, textoNaForma(comprimento, forma), idioma, ecra, {}, 0};
    casos.at(caso).correr(contexto);
    I18n::definirIdiomaGlobal(bd.db(), QStringLiteral("pt"));
    // A run that failed half-way leaves its windows as they stood: the next
    // run builds its own.
    if (QTest::currentTestFailed()) {
        m_guardadas.reset();
        return;
    }
    QVERIFY2(contexto.verificados > 0, "the case checked no window");
    QVERIFY2(contexto.problemas.isEmpty(), qPrintable(contexto.problemas.join(QStringLiteral("\n"))));
}

QTEST_MAIN(TesteTextosLongos)
#include "tst_TextosLongos.moc"
