#include "Dialogos.h"
#include "EcrasTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LarguraEcra.h"
#include "MainWindow.h"
#include "TextoQuebravel.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <algorithm>

// Every message box and question keeps within the terminal's screen whatever
// text it quotes, with its buttons on it, and tells its caller the whole text.
class TesteDialogos : public QObject
{
    Q_OBJECT
public:
    static void initMain() { EcrasTeste::prepararOffscreen(); }

private slots:
    void caixaNoEcra_data();
    void caixaNoEcra();
    void textoDeForaNaoEMarcacao_data();
    void textoDeForaNaoEMarcacao();
    void caminhoParteDepoisDaBarra_data();
    void caminhoParteDepoisDaBarra();
    void copiaSemMarcas_data();
    void copiaSemMarcas();
};

namespace {
enum Caixa { Informar, Avisar, ErroCritico, SimNao, OkCancelar };

// Every kind of box, by the name its rows carry.
const struct {
    const char *nome;
    int caixa;
} CAIXAS[] = {{"informar", Informar}, {"avisar", Avisar}, {"erro", ErroCritico},
              {"sim/não", SimNao}, {"ok/cancelar", OkCancelar}};

void abrir(int caixa, QWidget *pai, const QString &texto)
{
    const QString titulo = QStringLiteral("Título");
    switch (caixa) {
    case Informar:
        Dialogos::informar(pai, titulo, texto);
        break;
    case Avisar:
        Dialogos::avisar(pai, titulo, texto);
        break;
    case ErroCritico:
        Dialogos::erroCritico(pai, titulo, texto);
        break;
    case SimNao:
        perguntarSimNao(pai, titulo, texto, false);
        break;
    case OkCancelar:
        perguntarOkCancelar(pai, titulo, texto, true);
        break;
    }
}

// A refusal quoting a hundred of SQLite's problems, two lines each.
QString cemProblemas()
{
    QStringList linhas{QStringLiteral("O ficheiro /tmp/loja/backups/copia.sqlite não é válido (")};
    for (int pagina = 1; pagina <= 100; ++pagina)
        linhas << QStringLiteral("*** in database main ***\nPage %1 is never used").arg(pagina);
    return linhas.join(QLatin1Char('\n')) + QStringLiteral(").");
}
} // namespace

void TesteDialogos::caixaNoEcra_data()
{
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("cortado"); // ends in "…" on screen

    const QString caminho = QStringLiteral("/tmp/loja/backups/") + QString(600, QLatin1Char('x')) + QStringLiteral(".sqlite");
    for (const auto &c : CAIXAS) {
        for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QByteArray onde = QByteArray(c.nome) + ", " + QByteArray::number(tamanho.width());
            QTest::newRow(onde + ", curto") << c.caixa << tamanho << QStringLiteral("Continuar?") << false;
            QTest::newRow(onde + ", caminho sem espaços") << c.caixa << tamanho << caminho << false;
            QTest::newRow(onde + ", cem problemas") << c.caixa << tamanho << cemProblemas() << true;
        }
    }
}

namespace {
// `janela` with the program's style sheet, filling `ecra`, shown: the
// parent the message boxes open over.
bool comoOPrograma(QWidget &janela, QScreen *ecra)
{
    janela.setStyleSheet(MainWindow::estiloGlobal());
    janela.setGeometry(ecra->geometry());
    return EcrasTeste::mostrarEm(janela, ecra);
}
} // namespace

void TesteDialogos::caixaNoEcra()
{
    QFETCH(int, caixa);
    QFETCH(QSize, tamanho);
    QFETCH(QString, texto);
    QFETCH(bool, cortado);
    QScreen *ecra = EcrasTeste::ecra(tamanho);
    QVERIFY(ecra);
    QWidget janela;
    QVERIFY(comoOPrograma(janela, ecra));

    GuiaoDialogos guiao;
    QStringList problemas;
    QString mostrado;
    int botoes = 0;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        if (QTest::qWaitForWindowExposed(&d))
            problemas << LarguraEcra::problemas(&d, ecra, QStringLiteral("box"));
        else
            problemas << QStringLiteral("the box was not shown");
        if (auto *c = qobject_cast<QMessageBox *>(&d)) {
            mostrado = TextoQuebravel::semQuebras(c->text());
            for (QAbstractButton *b : c->buttons())
                botoes += b->isVisible() ? 1 : 0;
        }
        return int(QDialog::Rejected);
    });
    abrir(caixa, &janela, texto);

    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().texto, texto); // whole, whatever the screen showed
    QCOMPARE(botoes, caixa == SimNao || caixa == OkCancelar ? 2 : 1);
    QVERIFY2(problemas.isEmpty(), qPrintable(problemas.join(QLatin1Char('\n'))));
    if (!cortado) {
        QCOMPARE(mostrado, texto);
        return;
    }
    QVERIFY2(mostrado.endsWith(QStringLiteral("…")), qPrintable(mostrado));
    QVERIFY2(texto.startsWith(mostrado.chopped(1)), qPrintable(mostrado));
    QVERIFY(mostrado.size() < texto.size() / 2);
}

void TesteDialogos::textoDeForaNaoEMarcacao_data()
{
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("texto");
    // What a proxy in front of the central server answers, and a reply that
    // holds a tag and an entity: either would lose its tags as markup.
    const QString proxy = QStringLiteral("HTTP 502: <html><head><title>502 Bad Gateway</title></head><body>"
                                         "<center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center>"
                                         "</body></html>");
    const QString marcado = QStringLiteral("Loja <b>bloqueada</b> &amp; chave <i>inválida</i>");
    for (const auto &c : CAIXAS) {
        QTest::addRow("%s, página do proxy", c.nome) << c.caixa << proxy;
        QTest::addRow("%s, etiquetas e entidade", c.nome) << c.caixa << marcado;
    }
}

// A server's or the file system's text is shown as it came, tags and entities
// as written, never read as markup, whatever it looks like.
void TesteDialogos::textoDeForaNaoEMarcacao()
{
    QFETCH(int, caixa);
    QFETCH(QString, texto);
    GuiaoDialogos guiao;
    QString mostrado;
    guiao.seguinte([&](QDialog &d) {
        mostrado = GuiaoDialogos::textoMostrado(d);
        return int(QDialog::Rejected);
    });
    abrir(caixa, nullptr, texto);
    QVERIFY2(!mostrado.isNull(), "no message box with its text was shown");
    QCOMPARE(mostrado, texto);
    QCOMPARE(guiao.ultimo().texto, texto);
}

void TesteDialogos::caminhoParteDepoisDaBarra_data()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("texto");
    // Where a line must begin after some shift of the text: the case was met.
    QTest::addColumn<QString>("inicioDeLinha");
    // Its names hold no hyphen: a hyphen lets a name break as in any text.
    const QString pasta = QStringLiteral("/home/loja_do_ze/Velmorante POS/dados_do_terminal/copias/2026/backups");
    const auto disco = [](const QString &pasta) {
        return t(QStringLiteral("erro.disco_cheio"),
                 {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), QStringLiteral("database or disk is full")}});
    };
    const QString copia = t(QStringLiteral("erro.backup_falha_copia"),
                            {{QStringLiteral("de"), pasta + QStringLiteral("/../loja.sqlite")},
                             {QStringLiteral("para"), pasta + QStringLiteral("/fecho_do_dia_20260331_235958.sqlite")}})
                          + QStringLiteral(": ") + disco(pasta);
    const QString quarenta = QStringLiteral("dadosdovelmoranteposlojadocentrocaixa012");
    for (const QSize tamanho : {QSize(1024, 768), QSize(1920, 1080)}) {
        QTest::addRow("cópia falhada, %d", tamanho.width()) << tamanho << copia << QString();
        QTest::addRow("pasta de 40 letras, %d", tamanho.width())
            << tamanho << disco(QStringLiteral("/home/loja/") + quarenta + QStringLiteral("/backups"))
            << quarenta + QStringLiteral("/backups)");
        QTest::addRow("caminho curto entre parênteses, %d", tamanho.width())
            << tamanho << disco(QStringLiteral("/home/loja/dados")) << QStringLiteral("(/home/loja/dados)");
    }
}

// A path too long for its line breaks after a "/" between two names, where
// a reader looks for it: never inside a folder's or a file's name of up to
// 40 letters, never right after its opening "(" or its root "/". The text
// is shown shifted by one more word "a" at a time, over a line's length, so
// its line ends fall everywhere in the path.
void TesteDialogos::caminhoParteDepoisDaBarra()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, texto);
    QFETCH(QString, inicioDeLinha);
    QScreen *ecra = EcrasTeste::ecra(tamanho);
    QVERIFY(ecra);
    QWidget janela;
    QVERIFY(comoOPrograma(janela, ecra));

    GuiaoDialogos guiao;
    QStringList partidas; // the wrong breaks, as the text before and after
    int quebras = 0;
    bool inicioVisto = false;
    int letrasPorLinha = 0;
    const auto medir = [&](QDialog &d) {
        d.show();
        auto *rotulo = d.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!QTest::qWaitForWindowExposed(&d) || !rotulo) {
            partidas << QStringLiteral("the box or its text was not shown");
            return int(QDialog::Rejected);
        }
        QTextLayout layout(rotulo->text(), rotulo->font());
        QTextOption opcao;
        opcao.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(opcao);
        layout.beginLayout();
        for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine())
            linha.setLineWidth(rotulo->contentsRect().width());
        layout.endLayout();
        const QString marcado = rotulo->text();
        letrasPorLinha = std::max(letrasPorLinha, layout.lineAt(0).textLength());
        for (int i = 0; i + 1 < layout.lineCount(); ++i) {
            const int fim = layout.lineAt(i).textStart() + layout.lineAt(i).textLength();
            const QString antes = TextoQuebravel::semQuebras(marcado.left(fim)).trimmed();
            const QString depois = TextoQuebravel::semQuebras(marcado.mid(fim));
            inicioVisto = inicioVisto || (!inicioDeLinha.isEmpty() && depois.startsWith(inicioDeLinha));
            if (marcado.at(fim - 1).isSpace() || marcado.at(fim).isSpace() || marcado.at(fim - 1) == QLatin1Char('\n'))
                continue; // between words
            ++quebras;
            const bool depoisDeNome = antes.endsWith(QLatin1Char('/')) && antes.size() > 1 && antes.at(antes.size() - 2).isLetterOrNumber();
            if (!depoisDeNome)
                partidas << antes.right(20) + QStringLiteral(" | ") + depois.left(20);
        }
        return int(QDialog::Rejected);
    };
    // A line's letters, then as many shifts.
    guiao.seguinte(medir);
    Dialogos::avisar(&janela, QStringLiteral("Título"), texto);
    QVERIFY(letrasPorLinha > 0);
    const int deslocamentos = letrasPorLinha / 2;
    for (int palavras = 1; palavras <= deslocamentos; ++palavras) {
        guiao.seguinte(medir);
        Dialogos::avisar(&janela, QStringLiteral("Título"), QStringLiteral("a ").repeated(palavras) + texto);
    }

    QCOMPARE(guiao.quantos(), deslocamentos + 1);
    partidas.removeDuplicates();
    QVERIFY2(partidas.isEmpty(), qPrintable(partidas.join(QLatin1Char('\n'))));
    if (inicioDeLinha.isEmpty())
        QVERIFY2(quebras > 0, "no path was long enough to break: the test shows nothing");
    else
        QVERIFY2(inicioVisto, qPrintable(QStringLiteral("no line began with ") + inicioDeLinha + ": the test shows nothing"));
}


void TesteDialogos::copiaSemMarcas_data()
{
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("copiado"); // a part of the text, selected
    const QString caminho = QStringLiteral("/home/loja/Velmorante/dados/backups/loja.sqlite.bak_20260331_235958");
    const QString disco = QStringLiteral("O disco de (/srv/caixa-um/data) falhou: Input/output error");
    for (const auto &c : CAIXAS) {
        QTest::addRow("%s: o caminho", c.nome) << c.caixa << QStringLiteral("Backup criado em %1.").arg(caminho)
                                               << caminho;
        QTest::addRow("%s: todo o texto", c.nome) << c.caixa << disco << disco;
    }
}

// A path copied from a box (selected, Ctrl+C) carried the marks where it may
// break, so the pasted path named no folder: what is copied is the text as
// it was given.
void TesteDialogos::copiaSemMarcas()
{
    QFETCH(int, caixa);
    QFETCH(QString, texto);
    QFETCH(QString, copiado);
    QGuiApplication::clipboard()->clear();
    GuiaoDialogos guiao;
    QString naAreaDeTransferencia;
    guiao.seguinte([&](QDialog &d) {
        d.show();
        auto *rotulo = d.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        if (!QTest::qWaitForWindowExposed(&d) || !rotulo)
            return int(QDialog::Rejected);
        // The part's first and last letters, found in the text as laid out.
        const QString mostrado = rotulo->text();
        const int inicio = mostrado.indexOf(copiado.left(1));
        const int fim = mostrado.lastIndexOf(copiado.right(1)) + 1;
        rotulo->setSelection(inicio, fim - inicio);
        QTest::keyClick(rotulo, Qt::Key_C, Qt::ControlModifier);
        QCoreApplication::processEvents();
        naAreaDeTransferencia = QGuiApplication::clipboard()->text();
        return int(QDialog::Rejected);
    });
    abrir(caixa, nullptr, texto);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(naAreaDeTransferencia, copiado);
}
QTEST_MAIN(TesteDialogos)
#include "tst_Dialogos.moc"
