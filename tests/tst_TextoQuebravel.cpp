#include "TextoQuebravel.h"

#include <QLabel>
#include <QTest>
#include <QTextLayout>

// Where a quoted text may break: only inside words too long for any box,
// between whole letters, a path after a "/" between two names, and never
// changing the text itself.
class TesteTextoQuebravel : public QObject
{
    Q_OBJECT
private slots:
    void quebras_data();
    void quebras();
    void rotuloDobraACorrida();
    void nomeComHifenInteiro_data();
    void nomeComHifenInteiro();
};

namespace {
const QChar Q(0x200B);
const QString W(QChar(0x2060)); // no break

// The letters given, a break mark between each two.
QString partida(const QStringList &letras)
{
    return letras.join(Q);
}

QStringList letras(const QString &palavra)
{
    QStringList l;
    for (const QChar c : palavra)
        l << QString(c);
    return l;
}
} // namespace

void TesteTextoQuebravel::quebras_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");

    const QString trinta = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    const QString trintaEUm = trinta + QStringLiteral("4");
    QTest::newRow("palavras curtas ficam") << QStringLiteral("Loja do Zé, Rua 5 de Outubro")
                                           << QStringLiteral("Loja do Zé, Rua 5 de Outubro");
    QTest::newRow("30 letras ficam") << trinta << trinta;
    QTest::newRow("31 letras partem-se") << trintaEUm << partida(letras(trintaEUm));
    // Only the path breaks; the words and the line breaks around it stay.
    // It breaks after each "/" between two names, and between letters only
    // inside a name longer than a line of a message box holds (40 letters,
    // its "/" not counted). Its root's "/" stays with the first name.
    QTest::newRow("caminho numa frase")
        << QStringLiteral("Backup criado:\n/tmp/loja/backups/%1.sqlite feito").arg(trinta)
        << QStringLiteral("Backup criado:\n%1 feito")
               .arg(partida({"/" + W + "tmp/", "loja/", "backups/", trinta + QStringLiteral(".sqlite")}));
    QTest::newRow("caminho de nomes curtos")
        << QStringLiteral("/home/loja/Velmorante/dados/backups/loja.sqlite.bak_20260331_235958")
        << partida({"/" + W + "home/", "loja/", "Velmorante/", "dados/", "backups/", "loja.sqlite.bak_20260331_235958"});
    const QString quarenta = trinta + QStringLiteral("_abcdefghi");
    QTest::newRow("nome de 40 letras fica inteiro")
        << QStringLiteral("/dados/%1/loja.sqlite").arg(quarenta)
        << partida({"/" + W + "dados/", quarenta + "/", "loja.sqlite"});
    const QString quarentaEUm = trintaEUm + QStringLiteral("_abcdefghi");
    QTest::newRow("nome de 41 letras parte-se")
        << QStringLiteral("/dados/%1/loja.sqlite").arg(quarentaEUm)
        << partida({"/" + W + "dados/", partida(letras(quarentaEUm)) + "/", "loja.sqlite"});
    // A hyphen in a name is no place to break it, in a short path or a long one.
    QTest::newRow("pasta com hífen num caminho curto")
        << QStringLiteral("(/srv/caixa-um/data)") << "(/" + W + "srv/caixa-" + W + "um/data)";
    QTest::newRow("pasta com hífen num caminho longo")
        << QStringLiteral("/srv/backups-dezembro/%1.sqlite").arg(trinta)
        << partida({"/" + W + "srv/", "backups-" + W + "dezembro/", trinta + QStringLiteral(".sqlite")});
    // Before a number a hyphen is no break already.
    QTest::newRow("pasta com hífen e número") << QStringLiteral("(/srv/caixa-1/data)") << "(/" + W + "srv/caixa-1/data)";
    const QString quarentaComHifens = QStringLiteral("fecho-do-dia-dezasseis-da-caixa-numero-a");
    QTest::newRow("nome de 40 letras com hífens fica inteiro")
        << QStringLiteral("/dados/%1/x").arg(quarentaComHifens)
        << partida({"/" + W + "dados/", QString(quarentaComHifens).replace("-", "-" + W) + "/", "x"});
    QTest::newRow("nome de 41 letras com hífens parte-se")
        << QStringLiteral("/dados/%1x/x").arg(quarentaComHifens)
        << partida({"/" + W + "dados/", partida(letras(quarentaComHifens + "x")) + "/", "x"});
    QTest::newRow("nome de 40 letras com acentos combinados fica inteiro")
        << QStringLiteral("/dados/%1e\u0301/x").arg(trinta + QStringLiteral("abcdefghi"))
        << partida({"/" + W + "dados/", trinta + QStringLiteral("abcdefghie\u0301/"), "x"});
    // A short path gets no breaks of its own, which the toolkit makes after
    // any "/": only its "(/" and its root are held to the first name.
    QTest::newRow("caminho curto entre parênteses")
        << QStringLiteral("os dados (/home/loja/dados) está cheio") << "os dados (/" + W + "home/loja/dados) está cheio";
    QTest::newRow("caminho longo entre parênteses")
        << QStringLiteral("em (/home/loja/Velmorante/dados_do_terminal)")
        << "em " + partida({"(/" + W + "home/", "loja/", "Velmorante/", "dados_do_terminal)"});
    QTest::newRow("endereço")
        << QStringLiteral("http://192.168.1.50:8080/api/sync")
        << partida({"http:/" + W + "/" + W + "192.168.1.50:8080/", "api/", "sync"});
    // Two words joined by one "/" are no path: the "/" holds them together.
    QTest::newRow("erro do sistema") << QStringLiteral("Disco (/srv/dados): Input/output error")
                                     << "Disco (/" + W + "srv/dados): Input/" + W + "output error";
    QTest::newRow("e/ou") << QStringLiteral("cozinha e/ou bar") << "cozinha e/" + W + "ou bar";
    QTest::newRow("data e fração ficam") << QStringLiteral("16/12/2026, 1/2 dose") << "16/12/2026, 1/" + W + "2 dose";
    // An accent written as its own code point stays on its letter, and an
    // emoji's two halves stay together.
    QStringList comAcento = letras(trinta);
    comAcento << QStringLiteral("e\u0301");
    QTest::newRow("acento combinado") << trinta + QStringLiteral("e\u0301") << partida(comAcento);
    QStringList comEmoji = letras(trinta);
    comEmoji << QStringLiteral("\U0001F37A");
    QTest::newRow("emoji") << trinta + QStringLiteral("\U0001F37A") << partida(comEmoji);
}

void TesteTextoQuebravel::quebras()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    const QString marcado = TextoQuebravel::comQuebras(texto);
    QCOMPARE(marcado, esperado);
    QCOMPARE(TextoQuebravel::semQuebras(marcado), texto);
}

// A word-wrapped label asks no more than a letter's width for a 150-character
// run, and lays it out on several lines in a narrow box.
void TesteTextoQuebravel::rotuloDobraACorrida()
{
    const QString corrida = QStringLiteral("Pratosdodiacomacompanhamentosvariados").repeated(4) + QStringLiteral("FIM");
    QLabel rotulo;
    rotulo.setWordWrap(true);
    rotulo.setText(corrida);
    const int inteira = rotulo.minimumSizeHint().width();
    rotulo.setText(TextoQuebravel::comQuebras(corrida));
    QVERIFY2(rotulo.minimumSizeHint().width() < inteira / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(rotulo.minimumSizeHint().width()).arg(inteira)));
    QVERIFY(rotulo.heightForWidth(200) >= 3 * rotulo.fontMetrics().height());
}

void TesteTextoQuebravel::nomeComHifenInteiro_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QChar>("quebra"); // where the toolkit broke the name
    QTest::newRow("caixa-um") << QStringLiteral("(/srv/caixa-um/data)") << QStringLiteral("caixa-um") << QChar('-');
    QTest::newRow("backups-dezembro") << QStringLiteral("/srv/backups-dezembro/loja.sqlite")
                                      << QStringLiteral("backups-dezembro") << QChar('-');
    QTest::newRow("40 letras")
        << QStringLiteral("/srv/fecho-do-dia-dezasseis-da-caixa-numero-a/x")
        << QStringLiteral("fecho-do-dia-dezasseis-da-caixa-numero-a") << QChar('-');
    QTest::newRow("Input/output") << QStringLiteral("Disco (/srv/dados): Input/output error")
                                  << QStringLiteral("Input/output") << QChar('/');
}

// Laid out as a wrapping label lays it out, on lines as wide as the text up
// to the name's last hyphen or "/": the toolkit broke the name there
// ("(/srv/caixa-" then "um/data)", "Input/" then "output"); it goes whole to
// the next line.
void TesteTextoQuebravel::nomeComHifenInteiro()
{
    QFETCH(QString, texto);
    QFETCH(QString, nome);
    QFETCH(QChar, quebra);
    QLabel rotulo;
    const QString ateAoHifen = texto.left(texto.indexOf(nome) + nome.lastIndexOf(quebra) + 1);
    QTextLayout layout(TextoQuebravel::comQuebras(texto), rotulo.font());
    QTextOption opcao;
    opcao.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(opcao);
    const qreal largura = QFontMetricsF(rotulo.font()).horizontalAdvance(ateAoHifen) + 1;
    QStringList linhas;
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        linha.setLineWidth(largura);
        linhas << TextoQuebravel::semQuebras(layout.text().mid(linha.textStart(), linha.textLength()));
    }
    layout.endLayout();
    QCOMPARE(linhas.join(QString()), texto);
    QVERIFY2(std::any_of(linhas.cbegin(), linhas.cend(), [&](const QString &l) { return l.contains(nome); }),
             qPrintable(linhas.join(" | ")));
}

QTEST_MAIN(TesteTextoQuebravel)
#include "tst_TextoQuebravel.moc"
