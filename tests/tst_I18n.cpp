/*
 * Tests for the three dictionaries (Portuguese, English, Dutch) and for the language state that
 * I18n keeps for the whole process. The first cases read the dictionaries directly: their keys
 * must agree, key shape and line breaks must match, placeholders must match in order, and some
 * reference texts are pinned exactly. The later cases change the one current language and check
 * it. It can come from the shop's stored code at start-up, from the operator's own code, or from a
 * shop-wide change, including bad codes, absent rows, missing stores and failed reads. Question
 * boxes are answered through a dialog script. The toolkit's own strings must either follow the
 * current language or stay as the toolkit words them. Because the language is global, each case
 * first resets it in `init` and then reaches its starting language through `tornarAtual`.
 */
#include "BdTeste.h"
#include "Dialogos.h"
#include "Dicionarios.h"
#include "DispositivosFalsos.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "PrinterManager.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// The placeholder names of a text, in order, repeats included.
QStringList marcadores(const QString &texto)
{
    // A colon followed by an identifier that starts with a letter or underscore; only the name is
    // captured. So "Zona :n e :nome" gives ["n", "nome"], while "12:30" and "…50:9100" give
    // nothing because a digit cannot start a name. Being static, it is compiled once for every
    // call.
    static const QRegularExpression padrao(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList nomes;
    // Matches are collected left to right and repeats are kept, so ":n + :n" gives ["n", "n"]. The
    // comparisons built on this list are therefore sensitive to both order and count.
    for (auto it = padrao.globalMatch(texto); it.hasNext();)
        nomes << it.next().captured(1);
    return nomes;
}

// Texts that write an address form ("IP:porta", "IP:port", "IP:poort") as
// wording; they are looked up without values, so the colon starts nothing.
bool escreveEndereco(const QString &chave)
{
    // Without this skip, the pattern would read "porta", "port" and "poort" as placeholder names,
    // and the three languages would differ. A new text that writes such an address form needs its
    // key added here.
    static const QSet<QString> chaves = {
        QStringLiteral("gestao.config_dispositivos_info"), QStringLiteral("gestao.config_balancas_info"),
        QStringLiteral("gestao.bal_destino_ajuda"), QStringLiteral("balanca.erro_destino_invalido"),
        QStringLiteral("gestao.impressora_destino_ajuda")};
    return chaves.contains(chave);
}

// Stores the shop language; a null value removes the key.
void guardarIdiomaLoja(BdTeste &bd, const QVariant &codigo)
{
    // A null QVariant removes the key, as the "chave ausente" rows need. An empty string is not
    // null, so it is stored as an empty value.
    if (codigo.isNull())
        bd.exec(QStringLiteral("DELETE FROM config WHERE chave = 'idioma'"));
    else
        QVERIFY(bd.db()->configSet(QStringLiteral("idioma"), codigo.toString()));
}

// Makes `codigo` current through the start-up path.
void tornarAtual(const QString &codigo)
{
    // A throwaway store: once it is gone, the language chosen stays in I18n's global state.
    BdTeste bd;
    guardarIdiomaLoja(bd, codigo);
    I18n::init(bd.db());
    // This checks the switch here, so a case whose starting language was never reached fails at
    // its start rather than at a later comparison.
    QCOMPARE(I18n::linguaAtual(), codigo);
}

int novoOperador(BdTeste &bd, const QVariant &idioma)
{
    // The language code is bound as a parameter, so a null QVariant is stored as SQL NULL. An
    // empty QVariant("") is stored as an empty text, which the operator rows tell apart.
    bd.exec(QStringLiteral("INSERT INTO utilizadores (nome, pin_code, idioma) VALUES ('Ana', '4321', ?)"), {idioma});
    // The row just inserted is the newest, so MAX(id) gives its id. Callers add 100 to get an id
    // that has no row.
    return bd.valor(QStringLiteral("SELECT MAX(id) FROM utilizadores")).toInt();
}

enum class Pergunta { SimNao, OkCancelar };

// Both kinds of question get the same title and text, which is what `perguntas` checks in the
// script's record.
bool perguntarCom(Pergunta tipo, bool afirmativoPorOmissao)
{
    if (tipo == Pergunta::SimNao)
        return perguntarSimNao(nullptr, QStringLiteral("Título"), QStringLiteral("Texto?"), afirmativoPorOmissao);
    return perguntarOkCancelar(nullptr, QStringLiteral("Título"), QStringLiteral("Texto?"), afirmativoPorOmissao);
}

// Shows the box as exec() would and answers it the way `acao` says.
int responder(QDialog &d, const QString &acao, const QString &textoAfirmativo, const QString &textoNegativo)
{
    // The box is shown first so that the key clicks reach a visible window. Return triggers the
    // default button; Escape and close() take the box's own escape path. Any other action clicks
    // the button whose text matches.
    d.show();
    if (acao == QLatin1String("enter"))
        QTest::keyClick(&d, Qt::Key_Return);
    else if (acao == QLatin1String("escape"))
        QTest::keyClick(&d, Qt::Key_Escape);
    else if (acao == QLatin1String("fechar"))
        d.close();
    else
        return GuiaoDialogos::clicarBotao(d, acao == QLatin1String("afirmativo") ? textoAfirmativo : textoNegativo);
    // Read after a key or a close, the box's result is what exec() would have returned. The
    // clicking branch returns its own result instead.
    return d.result();
}
}

// This lets `Pergunta` be the type of a QTest data column.
Q_DECLARE_METATYPE(Pergunta)

class TesteI18n : public QObject
{
    Q_OBJECT
private slots:
    // These cases read the dictionaries as they are stored. The ones from `init` onward depend on,
    // and change, the global current language.
    void dicionariosTemAsMesmasChaves();
    void textosNaoVazios();
    void marcadoresIguaisNasTresLinguas();
    void textosDeReferencia_data();
    void textosDeReferencia();
    void preencherMarcadores_data();
    void preencherMarcadores();

    void init();
    void inicioPelaLoja_data();
    void inicioPelaLoja();
    void inicioComLeituraFalhadaNaoMuda();
    void textoNaLinguaAtual_data();
    void textoNaLinguaAtual();
    void idiomaDoOperador_data();
    void idiomaDoOperador();
    void linguaDoOperador_data();
    void linguaDoOperador();
    void setOperadorSemBdNadaMuda();
    void definirIdiomaGlobal_data();
    void definirIdiomaGlobal();
    void idiomasDisponiveis();
    void adaptadores();
    void perguntas_data();
    void perguntas();
    void perguntaMostraBotoesTraduzidos_data();
    void perguntaMostraBotoesTraduzidos();
    void textosDoToolkitFicamComoSao_data();
    void textosDoToolkitFicamComoSao();
    void janelasDoToolkitNaLingua_data();
    void janelasDoToolkitNaLingua();
};

void TesteI18n::dicionariosTemAsMesmasChaves()
{
    const auto pt = Dicionarios::dicionarioPt();
    const auto en = Dicionarios::dicionarioEn();
    const auto nl = Dicionarios::dicionarioNl();
    // Keys are only ever added; the three dictionaries must still agree key for key.
    QVERIFY(pt.size() >= 712);
    // The key sets are compared both ways, so a key missing from English or Dutch fails, and so
    // does one only they hold.
    const QStringList chaves = pt.keys();
    QCOMPARE(QSet<QString>(chaves.cbegin(), chaves.cend()), QSet<QString>(en.keyBegin(), en.keyEnd()));
    QCOMPARE(QSet<QString>(chaves.cbegin(), chaves.cend()), QSet<QString>(nl.keyBegin(), nl.keyEnd()));

    // A lowercase section, a dot, then a lowercase name made of letters, digits and underscores.
    // For example, "gestao.config_balancas_info" passes, and "App.sim" could never be a key, which
    // `preencherMarcadores_data` relies on.
    static const QRegularExpression formaChave(QStringLiteral("^[a-z]+\\.[a-z][a-z0-9_]*$"));
    for (const QString &chave : chaves)
        QVERIFY2(formaChave.match(chave).hasMatch(), qPrintable(chave));
}

void TesteI18n::textosNaoVazios()
{
    // Trimming only decides emptiness: a value of nothing but blanks fails, while a text with a
    // leading blank such as " e respetivo motivo." passes and keeps that blank.
    for (const auto *dic : {&Dicionarios::dicionarioPt(), &Dicionarios::dicionarioEn(), &Dicionarios::dicionarioNl()}) {
        for (auto it = dic->cbegin(); it != dic->cend(); ++it)
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
    }
}

void TesteI18n::marcadoresIguaisNasTresLinguas()
{
    const auto &pt = Dicionarios::dicionarioPt();
    int comMarcadores = 0;
    for (auto it = pt.cbegin(); it != pt.cend(); ++it) {
        const QString &chave = it.key();
        const QString &textoPt = it.value();
        // A key missing from one dictionary gives an empty text here, so it also fails the checks
        // below, not just the key-set comparison.
        const QString textoEn = Dicionarios::dicionarioEn().value(chave);
        const QString textoNl = Dicionarios::dicionarioNl().value(chave);
        // Paragraph breaks such as the "\n\n" of "caixa.data_divergente_msg" must appear the same
        // number of times in each language.
        QVERIFY2(textoPt.count(QLatin1Char('\n')) == textoEn.count(QLatin1Char('\n'))
                     && textoPt.count(QLatin1Char('\n')) == textoNl.count(QLatin1Char('\n')),
                 qPrintable(chave));
        // Address texts skip only the placeholder comparison; the line-break check above still
        // holds for them.
        if (escreveEndereco(chave))
            continue;
        const QStringList nomes = marcadores(textoPt);
        // Lists are compared as sequences, so a translation that reorders two placeholders fails
        // even if both names are present.
        QVERIFY2(marcadores(textoEn) == nomes, qPrintable(chave + QStringLiteral(" (en)")));
        QVERIFY2(marcadores(textoNl) == nomes, qPrintable(chave + QStringLiteral(" (nl)")));
        if (!nomes.isEmpty())
            ++comMarcadores;
    }
    // The floor keeps a pattern that matched nothing from passing every comparison as empty lists
    // equal to each other.
    QVERIFY(comMarcadores >= 103);
}

void TesteI18n::textosDeReferencia_data()
{
    // Each row pins the stored text of all three languages exactly, blanks, symbols, quotes and
    // newlines included.
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("pt");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("nl");
    QTest::newRow("tipo listado duas vezes") << "gestao.campo_tipo" << "Tipo:" << "Type:" << "Type:";
    QTest::newRow("nome listado duas vezes") << "gestao.campo_nome" << "Nome:" << "Name:" << "Naam:";
    QTest::newRow("papel gerente") << "gestao.papel_gerente" << "Gerente" << "Manager" << "Manager";
    // The leading blank is part of the text, so it joins onto whatever precedes it.
    QTest::newRow("branco inicial") << "caixa.retirar_gaveta_motivo" << " e respetivo motivo."
                                    << " and its reason." << " en de bijbehorende reden.";
    QTest::newRow("emoji e dois brancos") << "login.fechar_app" << "✕  Fechar aplicação"
                                          << "✕  Close application" << "✕  Applicatie sluiten";
    QTest::newRow("aspas do nome")
        << "gestao.eliminar_artigo_msg" << "Eliminar \":nome\"?\nEsta ação não pode ser desfeita."
        << "Delete \":nome\"?\nThis action cannot be undone."
        << "\":nome\" verwijderen?\nDeze actie kan niet ongedaan worden gemaakt.";
    // An operator who typed "ÉS123" takes É for a letter: the refusal names
    // the only letters a foreign number may hold.
    QTest::newRow("letras do numero estrangeiro")
        << "erro.nif_cliente_invalido"
        << "O número de contribuinte do cliente (:nif) não é válido: só algarismos, ou uma letra seguida de letras e "
           "algarismos, no máximo 20; as letras só de A a Z, sem acentos."
        << "The customer's tax number (:nif) is not valid: digits only, or a letter followed by letters and digits, "
           "at most 20; letters A to Z only, without accents."
        << "Het btw-nummer van de klant (:nif) is niet geldig: alleen cijfers, of een letter gevolgd door letters en "
           "cijfers, hoogstens 20; alleen de letters A tot en met Z, zonder accenten.";
    // The words a sale's or a provisional bill's failed commit begins with,
    // once the store, read again, does not hold the document.
    QTest::newRow("commit falhado") << "erro.gravar_falhou" << "Erro ao gravar: :erro" << "Error saving: :erro"
                                    << "Fout bij opslaan: :erro";
    // A manager knows no encodings: the file was saved in another text format.
    QTest::newRow("backup noutra codificacao")
        << "erro.backup_motivo_codificacao"
        << "o ficheiro foi guardado noutro formato de texto (:codificacao), que esta aplicação não lê"
        << "the file was saved in another text format (:codificacao), which this program cannot read"
        << "het bestand is opgeslagen in een andere tekstindeling (:codificacao), die dit programma niet kan lezen";
}

void TesteI18n::textosDeReferencia()
{
    QFETCH(QString, chave);
    QFETCH(QString, pt);
    QFETCH(QString, en);
    QFETCH(QString, nl);
    QCOMPARE(Dicionarios::dicionarioPt().value(chave), pt);
    QCOMPARE(Dicionarios::dicionarioEn().value(chave), en);
    QCOMPARE(Dicionarios::dicionarioNl().value(chave), nl);
}

// A key that no dictionary holds is shown as itself, and its placeholders are
// filled like those of any text: that lets these rows use free texts.
void TesteI18n::preencherMarcadores_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantMap>("valores");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("chave inexistente") << "chave.inexistente" << QVariantMap() << "chave.inexistente";
    // "App.sim" breaks the key shape, so no dictionary holds it and it comes back unchanged. The
    // same holds for the trailing blank in the next row, since lookups are exact.
    QTest::newRow("chave com maiuscula") << "App.sim" << QVariantMap() << "App.sim";
    QTest::newRow("chave com branco") << "app.sim " << QVariantMap() << "app.sim ";
    // With no values, placeholders stay as written.
    QTest::newRow("mapa vazio mantem marcadores") << "Zona :n" << QVariantMap() << "Zona :n";
    QTest::newRow("valor por nome") << "Zona :n" << QVariantMap{{"n", 3}} << "Zona 3";
    // Names are case-sensitive: "N" does not fill ":n".
    QTest::newRow("nome com outra caixa") << "Zona :n" << QVariantMap{{"N", 3}} << "Zona :n";
    QTest::newRow("nome diferente") << "Zona :n" << QVariantMap{{"nome", 3}} << "Zona :n";
    // A placeholder's name is the whole identifier, so ":nome" is not ":n" followed by "ome". Only
    // the standalone ":n" becomes 5.
    QTest::newRow("nome inteiro, nao prefixo") << ":nome e :n" << QVariantMap{{"n", 5}} << ":nome e 5";
    QTest::newRow("repetido duas vezes") << ":n + :n" << QVariantMap{{"n", 2}} << "2 + 2";
    // Filled values are not scanned again. The ":valor" put in by "a" stays literal, while the
    // text's own ":valor" becomes X.
    QTest::newRow("valor nao volta a ser lido")
        << ":a :valor" << QVariantMap{{"a", ":valor"}, {"valor", "X"}} << ":valor X";
    // None of these colons starts a name, and the map's "n" has nothing to fill.
    QTest::newRow("horas, enderecos e dois pontos finais")
        << "às 12:30 em 192.168.1.50:9100 a:" << QVariantMap{{"n", 1}} << "às 12:30 em 192.168.1.50:9100 a:";
    // The colon belongs to the placeholder and goes with it. This is why the address texts are
    // looked up without values.
    QTest::newRow("IP:porta com porta") << "IP:porta" << QVariantMap{{"porta", 9100}} << "IP9100";
    // The first colon is followed by a colon, not a name, so it stays; the second one starts
    // ":endereco".
    QTest::newRow("so o segundo dois pontos") << "BT::endereco" << QVariantMap{{"endereco", "AA"}} << "BT:AA";
    // A null value, or one with no text form such as a map, fills as empty.
    QTest::newRow("valor nulo") << "[:n]" << QVariantMap{{"n", QVariant()}} << "[]";
    QTest::newRow("valor sem texto") << "[:n]" << QVariantMap{{"n", QVariantMap{{"x", 1}}}} << "[]";
    // A real key is looked up in Portuguese, the language `init` sets. ":pago" stays because the
    // map has no "pago".
    QTest::newRow("soma sem pago") << "erro.soma_pagamentos" << QVariantMap{{"total", "10,00"}}
                                   << "A soma dos pagamentos (:pago) não corresponde ao total (10,00).";
}

void TesteI18n::preencherMarcadores()
{
    QFETCH(QString, texto);
    QFETCH(QVariantMap, valores);
    QFETCH(QString, esperado);
    QCOMPARE(t(texto, valores), esperado);
}

// Every case starts in Portuguese, as the program does when it is loaded.
void TesteI18n::init()
{
    I18n::init(nullptr);
}

void TesteI18n::inicioPelaLoja_data()
{
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QVariant>("guardado");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("en") << "nl" << QVariant("en") << "en";
    QTest::newRow("nl") << "en" << QVariant("nl") << "nl";
    QTest::newRow("pt") << "en" << QVariant("pt") << "pt";
    // Only the exact lowercase codes are taken. Capitals, unknown codes, empty text, a leading
    // blank or an absent key all give Portuguese, not the language held before.
    QTest::newRow("EN em maiusculas") << "nl" << QVariant("EN") << "pt";
    QTest::newRow("fr") << "nl" << QVariant("fr") << "pt";
    QTest::newRow("vazio") << "nl" << QVariant("") << "pt";
    QTest::newRow("com branco") << "nl" << QVariant(" en") << "pt";
    QTest::newRow("chave ausente") << "en" << QVariant() << "pt";
}

void TesteI18n::inicioPelaLoja()
{
    QFETCH(QString, antes);
    QFETCH(QVariant, guardado);
    QFETCH(QString, esperado);
    // In every row `antes` differs from `esperado`, so an init that changed nothing would be
    // caught.
    tornarAtual(antes);
    BdTeste bd;
    guardarIdiomaLoja(bd, guardado);
    I18n::init(bd.db());
    QCOMPARE(I18n::linguaAtual(), esperado);
    // Nothing is written back.
    QCOMPARE(bd.db()->configStr(QStringLiteral("idioma"), QStringLiteral("<ausente>")),
             guardado.isNull() ? QStringLiteral("<ausente>") : guardado.toString());

    tornarAtual(antes);
    // Without a store, init returns to Portuguese from any language.
    I18n::init(nullptr);
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("pt"));
}

// A language the store could not give is no default: the language stays,
// and the reason comes back.
void TesteI18n::inicioComLeituraFalhadaNaoMuda()
{
    tornarAtual(QStringLiteral("nl"));
    BdTeste bd;
    guardarIdiomaLoja(bd, QStringLiteral("en"));
    // The key stays stored under the renamed table, so reading the configuration fails while the
    // file stays open.
    bd.exec("ALTER TABLE config RENAME TO config_fora");
    QString erro;
    QVERIFY(!I18n::init(bd.db(), QStringLiteral("pt"), erro));
    QVERIFY(!erro.isEmpty());
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("nl"));
}

void TesteI18n::textoNaLinguaAtual_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QVariantMap>("valores");
    QTest::addColumn<QString>("esperado");
    const QVariantMap n2{{"n", 2}};
    QTest::newRow("zona pt") << "pt" << "mesas.zona_fallback" << n2 << "Zona 2";
    QTest::newRow("zona en") << "en" << "mesas.zona_fallback" << n2 << "Zone 2";
    QTest::newRow("zona nl") << "nl" << "mesas.zona_fallback" << n2 << "Zone 2";
    QTest::newRow("sim en") << "en" << "app.sim" << QVariantMap() << "Yes";
    QTest::newRow("cancelar nl") << "nl" << "app.cancelar" << QVariantMap() << "Annuleren";
    // Looked up without values, the address form "IP:port" stays whole.
    QTest::newRow("endereco sem valores en") << "en" << "balanca.erro_destino_invalido" << QVariantMap()
                                             << "Invalid destination — use \"IP\", \"IP:port\" or \"COMn\".";
    QTest::newRow("chave inexistente nl") << "nl" << "nada.disto" << QVariantMap() << "nada.disto";
    // The paragraph break survives the filling of both dates.
    QTest::newRow("dois paragrafos nl")
        << "nl" << "caixa.data_divergente_msg" << QVariantMap{{"dAbertura", "01/02/2025"}, {"dHoje", "02/02/2025"}}
        << "De kassa is geopend op 01/02/2025, maar vandaag is het 02/02/2025.\n\n"
           "De kassa van de vorige dag moet worden gesloten voordat je verder kunt.";
}

void TesteI18n::textoNaLinguaAtual()
{
    QFETCH(QString, lingua);
    QFETCH(QString, chave);
    QFETCH(QVariantMap, valores);
    QFETCH(QString, esperado);
    tornarAtual(lingua);
    QCOMPARE(t(chave, valores), esperado);
}

void TesteI18n::idiomaDoOperador_data()
{
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QVariant>("idioma");
    QTest::addColumn<QString>("esperado");
    // `operadorIdioma` returns what is stored without trimming or case change. NULL and an absent
    // row (id + 100) both give an empty text.
    QTest::newRow("en") << true << QVariant("en") << "en";
    QTest::newRow("guardado sem ajuste") << true << QVariant(" EN") << " EN";
    QTest::newRow("NULL") << true << QVariant() << "";
    QTest::newRow("sem linha") << false << QVariant("en") << "";
}

void TesteI18n::idiomaDoOperador()
{
    QFETCH(bool, existe);
    QFETCH(QVariant, idioma);
    QFETCH(QString, esperado);
    BdTeste bd;
    const int id = novoOperador(bd, idioma);
    QCOMPARE(bd.db()->operadorIdioma(existe ? id : id + 100), esperado);
}

void TesteI18n::linguaDoOperador_data()
{
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QVariant>("doOperador");
    QTest::addColumn<QVariant>("daLoja");
    QTest::addColumn<QString>("esperado");
    // A valid code of the operator wins over the shop's. A NULL or empty one, or no row, falls
    // back to the shop's code, and an invalid shop code gives Portuguese.
    QTest::newRow("operador en, loja pt") << true << QVariant("en") << QVariant("pt") << "en";
    QTest::newRow("operador nl, loja en") << true << QVariant("nl") << QVariant("en") << "nl";
    QTest::newRow("operador NULL, loja nl") << true << QVariant() << QVariant("nl") << "nl";
    QTest::newRow("operador vazio, loja en") << true << QVariant("") << QVariant("en") << "en";
    QTest::newRow("sem linha, loja nl") << false << QVariant("en") << QVariant("nl") << "nl";
    QTest::newRow("operador NULL, loja fr") << true << QVariant() << QVariant("fr") << "pt";
    QTest::newRow("operador NULL, loja ausente") << true << QVariant() << QVariant() << "pt";
    // An invalid code of the operator does not fall back to the shop: "xx" gives Portuguese even
    // though the shop says en.
    QTest::newRow("operador xx, loja en") << true << QVariant("xx") << QVariant("en") << "pt";
}

void TesteI18n::linguaDoOperador()
{
    QFETCH(bool, existe);
    QFETCH(QVariant, doOperador);
    QFETCH(QVariant, daLoja);
    QFETCH(QString, esperado);
    // The starting language always differs from the expected one: nl, or en when nl is expected.
    tornarAtual(esperado == QLatin1String("nl") ? QStringLiteral("en") : QStringLiteral("nl"));
    BdTeste bd;
    guardarIdiomaLoja(bd, daLoja);
    const int id = novoOperador(bd, doOperador);
    I18n::setOperador(bd.db(), existe ? id : id + 100);
    QCOMPARE(I18n::linguaAtual(), esperado);
}

void TesteI18n::setOperadorSemBdNadaMuda()
{
    tornarAtual(QStringLiteral("nl"));
    // With no store, setting the operator leaves the current language as it was.
    I18n::setOperador(nullptr, 1);
    QCOMPARE(I18n::linguaAtual(), QStringLiteral("nl"));
}

void TesteI18n::definirIdiomaGlobal_data()
{
    QTest::addColumn<bool>("comBd");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("linguaEsperada");
    QTest::addColumn<QString>("guardadoEsperado");
    QTest::newRow("en") << true << "en" << "en" << "en";
    QTest::newRow("pt") << true << "pt" << "pt" << "pt";
    // A rejected code changes neither the current language nor the stored one, both of which stay
    // "nl". Without a store, even a valid "en" changes neither.
    QTest::newRow("fr ignorado") << true << "fr" << "nl" << "nl";
    QTest::newRow("EN ignorado") << true << "EN" << "nl" << "nl";
    QTest::newRow("vazio ignorado") << true << "" << "nl" << "nl";
    QTest::newRow("sem base de dados") << false << "en" << "nl" << "nl";
}

void TesteI18n::definirIdiomaGlobal()
{
    QFETCH(bool, comBd);
    QFETCH(QString, codigo);
    QFETCH(QString, linguaEsperada);
    QFETCH(QString, guardadoEsperado);
    BdTeste bd;
    guardarIdiomaLoja(bd, QStringLiteral("nl"));
    I18n::init(bd.db());
    I18n::definirIdiomaGlobal(comBd ? bd.db() : nullptr, codigo);
    QCOMPARE(I18n::linguaAtual(), linguaEsperada);
    // The test's own store is read even when none was passed, which shows nothing was written to
    // it.
    QCOMPARE(bd.db()->configStr(QStringLiteral("idioma")), guardadoEsperado);
}

void TesteI18n::idiomasDisponiveis()
{
    const auto idiomas = I18n::idiomasDisponiveis();
    // The comparison follows the order keys() gives: en, nl, pt.
    QCOMPARE(idiomas.keys(), (QStringList{"en", "nl", "pt"}));
    QCOMPARE(idiomas.value("pt"), QStringLiteral("Português"));
    QCOMPARE(idiomas.value("en"), QStringLiteral("English"));
    QCOMPARE(idiomas.value("nl"), QStringLiteral("Nederlands"));
}

// The adapters are reached through the meta-object system only.
void TesteI18n::adaptadores()
{
    BdTeste bd;
    bool ok = false;
    // These methods are called by name on the object bd.db() returns. A misspelt or non-invokable
    // name makes invokeMethod return false, which fails here.
    QVERIFY(QMetaObject::invokeMethod(bd.db(), "definirIdiomaGlobalQml", Q_RETURN_ARG(bool, ok), Q_ARG(QString, "en")));
    QVERIFY(ok);
    QCOMPARE(bd.db()->configStr(QStringLiteral("idioma")), QStringLiteral("en"));

    ok = false;
    // The adapter reports true even for "fr", which leaves the language at en, as the next read
    // shows.
    QVERIFY(QMetaObject::invokeMethod(bd.db(), "definirIdiomaGlobalQml", Q_RETURN_ARG(bool, ok), Q_ARG(QString, "fr")));
    QVERIFY(ok);

    QString lingua;
    QVERIFY(QMetaObject::invokeMethod(bd.db(), "linguaAtualQml", Q_RETURN_ARG(QString, lingua)));
    QCOMPARE(lingua, QStringLiteral("en"));

    QString texto;
    const QVariantMap n4{{"n", 4}};
    QVERIFY(QMetaObject::invokeMethod(bd.db(), "tQml", Q_RETURN_ARG(QString, texto), Q_ARG(QString, "mesas.zona_fallback"),
                                      Q_ARG(QVariantMap, n4)));
    QCOMPARE(texto, QStringLiteral("Zone 4"));
    // Called with only the key, this relies on the adapter's values argument having a default.
    QVERIFY(QMetaObject::invokeMethod(bd.db(), "tQml", Q_RETURN_ARG(QString, texto), Q_ARG(QString, "app.nao")));
    QCOMPARE(texto, QStringLiteral("No"));
}

void TesteI18n::perguntas_data()
{
    QTest::addColumn<Pergunta>("tipo");
    QTest::addColumn<bool>("afirmativoPorOmissao");
    QTest::addColumn<QString>("acao");
    QTest::addColumn<bool>("esperado");
    // This gives 20 rows: two kinds of question, two defaults, five actions. Enter gives whichever
    // answer is the default, Escape and closing are always negative, and each button gives its own
    // answer.
    for (const auto tipo : {Pergunta::SimNao, Pergunta::OkCancelar}) {
        const char *nome = tipo == Pergunta::SimNao ? "sim/nao" : "ok/cancelar";
        for (const bool omissao : {false, true}) {
            const QByteArray prefixo = QByteArray(nome) + (omissao ? ", afirmativo por omissao" : ", negativo por omissao");
            QTest::newRow(prefixo + ": Enter") << tipo << omissao << "enter" << omissao;
            QTest::newRow(prefixo + ": Escape") << tipo << omissao << "escape" << false;
            QTest::newRow(prefixo + ": fechar") << tipo << omissao << "fechar" << false;
            QTest::newRow(prefixo + ": botao afirmativo") << tipo << omissao << "afirmativo" << true;
            QTest::newRow(prefixo + ": botao negativo") << tipo << omissao << "negativo" << false;
        }
    }
}

void TesteI18n::perguntas()
{
    QFETCH(Pergunta, tipo);
    QFETCH(bool, afirmativoPorOmissao);
    QFETCH(QString, acao);
    QFETCH(bool, esperado);
    // The button texts are taken in Portuguese, the language `init` set, so that the button can be
    // found and checked by its label.
    const QString afirmativo = t(tipo == Pergunta::SimNao ? "app.sim" : "app.ok");
    const QString negativo = t(tipo == Pergunta::SimNao ? "app.nao" : "app.cancelar");
    GuiaoDialogos guiao;
    QString clicado;
    guiao.seguinte([&](QDialog &d) {
        const int resultado = responder(d, acao, afirmativo, negativo);
        // Enter, Escape and close() must all leave a clicked button. For a negative answer the
        // button must be the negative one, so the box needs that button as its escape.
        if (QAbstractButton *b = static_cast<QMessageBox &>(d).clickedButton())
            clicado = b->text();
        return resultado;
    });
    QCOMPARE(perguntarCom(tipo, afirmativoPorOmissao), esperado);
    // The answer came from a button of the box, not from a box left unanswered.
    QCOMPARE(clicado, esperado ? afirmativo : negativo);
    QCOMPARE(guiao.quantos(), 1);
    QCOMPARE(guiao.ultimo().titulo, QStringLiteral("Título"));
    QCOMPARE(guiao.ultimo().texto, QStringLiteral("Texto?"));
    QCOMPARE(guiao.ultimo().icone, QMessageBox::Question);
}

void TesteI18n::perguntaMostraBotoesTraduzidos_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<Pergunta>("tipo");
    QTest::addColumn<QStringList>("botoes");
    QTest::newRow("sim/nao pt") << "pt" << Pergunta::SimNao << QStringList{"Sim", "Não"};
    QTest::newRow("sim/nao en") << "en" << Pergunta::SimNao << QStringList{"Yes", "No"};
    QTest::newRow("sim/nao nl") << "nl" << Pergunta::SimNao << QStringList{"Ja", "Nee"};
    QTest::newRow("ok/cancelar pt") << "pt" << Pergunta::OkCancelar << QStringList{"OK", "Cancelar"};
    QTest::newRow("ok/cancelar en") << "en" << Pergunta::OkCancelar << QStringList{"OK", "Cancel"};
    QTest::newRow("ok/cancelar nl") << "nl" << Pergunta::OkCancelar << QStringList{"OK", "Annuleren"};
}

void TesteI18n::perguntaMostraBotoesTraduzidos()
{
    QFETCH(QString, lingua);
    QFETCH(Pergunta, tipo);
    QFETCH(QStringList, botoes);
    tornarAtual(lingua);
    QStringList vistos;
    QString padrao;
    // Every box now runs through this handler, which rejects without clicking. The executor is
    // cleared right after, so later cases run boxes the usual way.
    Dialogos::definirExecutor([&](QDialog &d) {
        auto &caixa = static_cast<QMessageBox &>(d);
        for (QAbstractButton *b : caixa.buttons())
            vistos << b->text();
        // With a negative default, the box must mark the negative button as default; a box with
        // none would dereference null here.
        padrao = caixa.defaultButton()->text();
        return int(QDialog::Rejected);
    });
    perguntarCom(tipo, false);
    Dialogos::definirExecutor({});
    // Both lists are sorted, so the order of the buttons in the box does not matter.
    vistos.sort();
    botoes.sort();
    QCOMPARE(vistos, botoes);
    QCOMPARE(padrao, t(tipo == Pergunta::SimNao ? "app.nao" : "app.cancelar"));
}

void TesteI18n::textosDoToolkitFicamComoSao_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("via"); // how the language became current
    QTest::newRow("pt no arranque") << "pt" << "arranque";
    QTest::newRow("pt do operador") << "pt" << "operador";
    QTest::newRow("nl mudada na loja") << "nl" << "loja";
    QTest::newRow("en do operador") << "en" << "operador";
}

namespace {
// `lingua` made current as `via` says: read at start-up ("arranque"), the
// operator's own ("operador") or changed for the shop ("loja").
void tornarAtual(BdTeste &bd, const QString &lingua, const QString &via)
{
    // The shop is stored with a language other than `lingua` unless `via` is start-up. The
    // operator and shop paths must therefore move the language away from the one read at start-up.
    const QString outra = lingua == "en" ? QStringLiteral("pt") : QStringLiteral("en");
    guardarIdiomaLoja(bd, via == "arranque" ? lingua : outra);
    I18n::init(bd.db());
    if (via == "operador")
        I18n::setOperador(bd.db(), novoOperador(bd, lingua));
    else if (via == "loja")
        I18n::definirIdiomaGlobal(bd.db(), lingua);
}
} // namespace

// The toolkit's error texts that the program quotes stay as the toolkit
// words them: a closed printer port still reports the socket's own reason,
// whatever language is current and however it became so.
void TesteI18n::textosDoToolkitFicamComoSao()
{
    QFETCH(QString, lingua);
    QFETCH(QString, via);
    BdTeste bd;
    tornarAtual(bd, lingua, via);
    QCOMPARE(I18n::linguaAtual(), lingua);

    quint16 porta = 0;
    {
        // The fake printer takes a port and listens. Leaving the block destroys it, so a
        // connection to that port is refused.
        ImpressoraTcpFalsa fechada;
        QVERIFY(fechada.aOuvir());
        porta = fechada.porta();
    }
    const QString endereco = "127.0.0.1:" + QString::number(porta);
    QString erro;
    QVERIFY(!PrinterManager::imprimirTexto(endereco, "x", erro));
    // The socket's English reason must appear as it is in the filled text, whatever the current
    // language.
    QCOMPARE(erro, t("printer.erro_ligar_rede", {{"endereco", endereco}, {"detalhe", "Connection refused"}}));
}

void TesteI18n::janelasDoToolkitNaLingua_data()
{
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("via"); // how the language became current
    QTest::addColumn<QString>("cancelar");
    QTest::addColumn<QString>("procurarEm");
    QTest::addColumn<QString>("nomeFicheiro");
    QTest::newRow("pt no arranque") << "pt" << "arranque" << "Cancelar" << "Procurar em:" << "&Nome do arquivo:";
    QTest::newRow("pt do operador") << "pt" << "operador" << "Cancelar" << "Procurar em:" << "&Nome do arquivo:";
    QTest::newRow("nl mudada na loja") << "nl" << "loja" << "Annuleren" << "Zoeken in:" << "Bestands&naam:";
    QTest::newRow("nl do operador") << "nl" << "operador" << "Annuleren" << "Zoeken in:" << "Bestands&naam:";
    QTest::newRow("en do operador") << "en" << "operador" << "Cancel" << "Look in:" << "File &name:";
    QTest::newRow("en mudada na loja") << "en" << "loja" << "Cancel" << "Look in:" << "File &name:";
}

// The toolkit's own windows (the restore's file dialog, the print dialog,
// their standard buttons) speak the operator's language, followed at every
// change.
void TesteI18n::janelasDoToolkitNaLingua()
{
    QFETCH(QString, lingua);
    QFETCH(QString, via);
    QFETCH(QString, cancelar);
    QFETCH(QString, procurarEm);
    QFETCH(QString, nomeFicheiro);
    BdTeste bd;
    tornarAtual(bd, lingua, via);
    QCOMPARE(I18n::linguaAtual(), lingua);

    // The label comes from the toolkit's own translations, so they must be loaded for the language
    // that is current now, whichever path made it so.
    QDialogButtonBox botoes(QDialogButtonBox::Cancel);
    QVERIFY(botoes.button(QDialogButtonBox::Cancel));
    QCOMPARE(botoes.button(QDialogButtonBox::Cancel)->text(), cancelar);
    // The toolkit's strings are looked up under the QFileDialog context; with English current, the
    // source text itself is expected back.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), procurarEm);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "File &name:"), nomeFicheiro);
}

QTEST_MAIN(TesteI18n)
#include "tst_I18n.moc"
