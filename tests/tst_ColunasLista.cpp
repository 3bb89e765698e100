#include "ColunasLista.h"
#include "EcrasTeste.h"
#include "FolhasGestao.h"
#include "LarguraEcra.h"
#include "Tinta.h"

#include <QHeaderView>
#include <QImage>
#include <QTableWidget>
#include <QTest>

// The one column rule of the lists: a cell of a long text shows as much of it
// as its column allows, on one line, ending in "…".
class TesteColunasLista : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void celulaMostraOQueCabe_data();
    void celulaMostraOQueCabe();
};

namespace {
enum class Regra { EsticarUma, AjustarAoConteudo };
} // namespace

void TesteColunasLista::celulaMostraOQueCabe_data()
{
    QTest::addColumn<int>("regra");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QSize>("tamanho");
    const QString corrido = LarguraEcra::textoLongo(150, false);
    for (const QSize &tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const auto &[regra, nome] : {std::pair{Regra::EsticarUma, "stretched"},
                                          std::pair{Regra::AjustarAoConteudo, "fitted"}}) {
            const auto linha = [&](const char *caso, const QString &texto) {
                QTest::addRow("%s, %s, %d", caso, nome, tamanho.width()) << int(regra) << texto << tamanho;
            };
            linha("word and a long word", QStringLiteral("Cozinha ") + corrido);
            linha("initials and a long word", QStringLiteral("FS ") + corrido + QStringLiteral("/12"));
            linha("long unbroken", corrido);
            linha("long in words", LarguraEcra::textoLongo(150, true));
        }
    }
}

// A list wraps at a blank and shortens only the first line: "Cozinha" and
// a long word would read "Cozinha …" in a wide column.
void TesteColunasLista::celulaMostraOQueCabe()
{
    QFETCH(int, regra);
    QFETCH(QString, texto);
    QFETCH(QSize, tamanho);
    QTableWidget tabela(1, 3);
    tabela.setStyleSheet(FolhasGestao::CSS_TABELA);
    tabela.setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Impressora"), QStringLiteral("Estado")});
    tabela.verticalHeader()->hide();
    tabela.setItem(0, 0, new QTableWidgetItem(texto));
    tabela.setItem(0, 1, new QTableWidgetItem(QStringLiteral("Balcão")));
    tabela.setItem(0, 2, new QTableWidgetItem(QStringLiteral("Ativa")));
    if (Regra(regra) == Regra::EsticarUma)
        ColunasLista::esticarUma(&tabela, 0);
    else
        ColunasLista::ajustarAoConteudo(&tabela, 0);
    tabela.resize(tamanho.width() * 2 / 3, 300);
    tabela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabela));
    QCoreApplication::processEvents();

    const QRect celula = tabela.visualItemRect(tabela.item(0, 0));
    QVERIFY(celula.width() > 300);
    const QImage imagem = tabela.viewport()->grab().toImage();
    // How far right the text's ink runs, on the cell's background, inside its borders.
    const QRect dentro(QPoint(celula.left(), celula.top() + 2), QPoint(celula.right() - 2, celula.bottom() - 2));
    const int fim = Tinta::colunas(imagem, dentro, imagem.pixel(celula.left() + 1, celula.top() + 1)).second - celula.left();
    // The text runs to the column's end, short of its padding and the "…".
    const int folga = 4 * tabela.fontMetrics().averageCharWidth() + 24;
    QVERIFY2(fim >= celula.width() - folga,
             qPrintable(QStringLiteral("text ends at %1 of %2").arg(fim).arg(celula.width())));
}

QTEST_MAIN(TesteColunasLista)
#include "tst_ColunasLista.moc"
