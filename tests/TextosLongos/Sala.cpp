#include "CasosTextoLongo.h"

#include "ComandaWidget.h"
#include "GestaoWidget.h"
#include "I18n.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PainelTeste.h"
#include "RotuloEncurtado.h"
#include "RotuloQuebrado.h"
#include "WebSyncClient.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

namespace {
// The seeded manager, a super user.
constexpr int GERENTE = 1;
// A seeded table of the seeded zone.
constexpr int MESA = 1;

// The terminal's window filling the screen with `operador` logged in, as the
// PIN screen leaves it: on the table map.
bool entrar(ContextoTextoLongo &c, MainWindow &janela, const QString &operador = QStringLiteral("Gerente"))
{
    if (!c.mostrarNoEcra(janela))
        return false;
    janela.onLoginSucesso(GERENTE, operador);
    QCoreApplication::processEvents();
    return true;
}

template<typename T>
T *ecra(MainWindow &janela)
{
    auto *pilha = janela.findChild<QStackedWidget *>(QStringLiteral("pilhaEcras"));
    return pilha ? qobject_cast<T *>(pilha->currentWidget()) : nullptr;
}

// The order screen of a table, on its families page.
ComandaWidget *abrirMesa(MainWindow &janela, int mesa, const QString &nome)
{
    janela.abrirComanda(mesa, nome);
    QCoreApplication::processEvents();
    return ecra<ComandaWidget>(janela);
}

// A shown label under `raiz` that holds `texto`: a wrapping label breaks a
// long text into lines, so its whole text is what it holds.
bool mostrado(QWidget *raiz, const QString &texto)
{
    for (QLabel *l : raiz->findChildren<QLabel *>()) {
        auto *quebrado = dynamic_cast<RotuloQuebrado *>(l);
        if (l->isVisible() && (quebrado ? quebrado->textoInteiro() : l->text()).startsWith(texto.left(20)))
            return true;
    }
    return false;
}

// Presses the shown catalogue tile whose texts hold `texto`.
bool tocarTile(ComandaWidget &comanda, const QString &texto)
{
    for (QWidget *tile : comanda.findChildren<QWidget *>(QStringLiteral("tile"))) {
        if (!tile->isVisible() || !mostrado(tile, texto))
            continue;
        auto *botao = tile->findChild<QPushButton *>();
        if (!botao)
            return false;
        botao->click();
        QCoreApplication::processEvents();
        return true;
    }
    return false;
}

// The case's long text reached the screen under `raiz`.
bool presente(const ContextoTextoLongo &c, QWidget *raiz)
{
    return c.textoPresente(raiz) || mostrado(raiz, c.texto);
}

// Items are added only with the cash register open.
bool abrirCaixa(ContextoTextoLongo &c)
{
    QString erro;
    return c.bd.db()->caixaAbrir(GERENTE, 50, erro, 1);
}

void familia(ContextoTextoLongo &c)
{
    c.bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, ?, '#e07b00'), (2, 'Bebidas', '')", {c.texto});
    c.bd.exec("INSERT INTO artigos (designacao, familia, preco1) VALUES ('Bife da vazia', 1, 12.5), "
              "('Água', 2, 1), ('Café', 2, 0.8)");
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    ComandaWidget *comanda = abrirMesa(janela, MESA, QStringLiteral("Salão 1"));
    QVERIFY(comanda);
    QVERIFY(presente(c, comanda));
    c.verificar(&janela, QStringLiteral("families page"));
    QVERIFY(tocarTile(*comanda, c.texto));
    QVERIFY(presente(c, comanda));
    c.verificar(&janela, QStringLiteral("items page"));
    QCOMPARE(c.guiao.quantos(), 0);
}

void artigo(ContextoTextoLongo &c)
{
    QVERIFY(abrirCaixa(c));
    c.bd.exec("INSERT INTO familias (id, nome) VALUES (1, 'Pratos')");
    c.bd.exec("INSERT INTO artigos (id, designacao, familia, preco1) VALUES (1, ?, 1, 999.99), (2, 'Bife', 1, 9.5)",
              {c.texto});
    // 120 already sent: a confirmed row, and a pending one after the touch.
    ItemComanda linha;
    linha.artigoId = 1;
    linha.designacao = c.texto;
    linha.precoUnit = 999.99;
    linha.quantidade = 120;
    const int conta = c.bd.db()->abrirConta(MESA, GERENTE, QString());
    QVERIFY(conta > 0 && c.bd.db()->atualizarConta(conta, {linha}, linha.total()));
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    ComandaWidget *comanda = abrirMesa(janela, MESA, QStringLiteral("Salão 1"));
    QVERIFY(comanda);
    QVERIFY(tocarTile(*comanda, QStringLiteral("Pratos")));
    QVERIFY(presente(c, comanda));
    c.verificar(&janela, QStringLiteral("item tile"));

    QVERIFY(tocarTile(*comanda, c.texto));
    c.verificar(&janela, QStringLiteral("order list"));
    QCOMPARE(c.guiao.quantos(), 0);
}

// Ticks every comment of the dialog and saves.
int marcarTodos(QDialog &dialogo)
{
    for (QCheckBox *caixa : dialogo.findChildren<QCheckBox *>())
        caixa->setChecked(true);
    return QDialog::Accepted;
}

void comentario(ContextoTextoLongo &c)
{
    QVERIFY(abrirCaixa(c));
    c.bd.exec("INSERT INTO familias (id, nome) VALUES (1, 'Pratos')");
    c.bd.exec("INSERT INTO artigos (designacao, familia, preco1) VALUES ('Bife', 1, 9.5)");
    c.bd.exec("INSERT INTO comentarios (descricao) VALUES (?), ('Sem sal')", {c.texto});
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    ComandaWidget *comanda = abrirMesa(janela, MESA, QStringLiteral("Salão 1"));
    QVERIFY(comanda);
    QVERIFY(tocarTile(*comanda, QStringLiteral("Pratos")));
    QVERIFY(tocarTile(*comanda, QStringLiteral("Bife")));
    bool noDialogo = false;
    c.guiao.seguinte(c.verificarDialogo(QStringLiteral("comment dialog"), [&](QDialog &dialogo) {
        noDialogo = presente(c, &dialogo);
        return marcarTodos(dialogo);
    }));
    QPushButton *botao = nullptr;
    for (QPushButton *b : comanda->findChildren<QPushButton *>())
        if (b->text() == t(QStringLiteral("comanda.btn_comentario")))
            botao = b;
    QVERIFY(botao);
    botao->click();
    QCoreApplication::processEvents();
    QCOMPARE(c.guiao.quantos(), 1);
    QVERIFY(noDialogo);
    QVERIFY(presente(c, comanda));
    c.verificar(&janela, QStringLiteral("order line's comments"));
}

// The shop's name in the header, from the login screen through every screen
// the header stands over.
void nomeDaLoja(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("loja_nome"), c.texto);
    MainWindow janela(c.bd.db());
    QVERIFY(c.mostrarNoEcra(janela));
    QVERIFY(presente(c, &janela));
    c.verificar(&janela, QStringLiteral("shop name, login"));
    janela.onLoginSucesso(GERENTE, QStringLiteral("Gerente"));
    QCoreApplication::processEvents();
    QVERIFY(ecra<MesasWidget>(janela));
    c.verificar(&janela, QStringLiteral("shop name, table map"));
    QVERIFY(abrirMesa(janela, MESA, QStringLiteral("Salão 1")));
    c.verificar(&janela, QStringLiteral("shop name, order screen"));
    janela.voltarMesas();
    emit ecra<MesasWidget>(janela)->irGestao();
    QCoreApplication::processEvents();
    QVERIFY(ecra<GestaoWidget>(janela));
    c.verificar(&janela, QStringLiteral("shop name, management"));
    QCOMPARE(c.guiao.quantos(), 0);
}

// A sync that failed: the server cannot be reached, and the header says so
// beside the shop's name.
void syncFalhada(MainWindow &janela)
{
    auto *cliente = janela.findChild<WebSyncClient *>();
    QVERIFY(cliente);
    cliente->configurar(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("k"), 1);
    QString erro;
    QVERIFY(!cliente->sincronizarAgora(erro));
    QCoreApplication::processEvents();
}

// The shop's name and a sync status share the header: each shows some of
// itself, the other checks finding any room left empty while either is short.
void nomeEEstadoDeSync(ContextoTextoLongo &c, MainWindow &janela)
{
    auto *estado = janela.findChild<QLabel *>(QStringLiteral("lblSyncStatus"));
    auto *nome = janela.findChild<QLabel *>(QStringLiteral("lblNomeLoja"));
    QVERIFY(estado && nome);
    for (const QString &onde : {QStringLiteral("sync error, table map"), QStringLiteral("sync error, order screen")}) {
        if (onde.endsWith(QLatin1String("order screen")))
            QVERIFY(abrirMesa(janela, MESA, QStringLiteral("Salão 1")));
        for (QLabel *l : {nome, estado})
            QVERIFY2(l->isVisible() && l->width() > 0 && !l->text().startsWith(QChar(0x2026)),
                     qPrintable(QStringLiteral("%1: %2 shows '%3' in %4 px").arg(onde, l->objectName(), l->text())
                                    .arg(l->width())));
        QVERIFY(presente(c, &janela));
        c.verificar(&janela, onde);
    }
    QCOMPARE(c.guiao.quantos(), 0);
}

// A long shop name beside the error of a sync that cannot reach its server.
void nomeDaLojaComErroDeSync(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("loja_nome"), c.texto);
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    syncFalhada(janela);
    if (!QTest::currentTestFailed())
        nomeEEstadoDeSync(c, janela);
}

// A short shop name beside a sync error that quotes the server's long reply.
void erroDeSyncLongo(ContextoTextoLongo &c)
{
    c.bd.db()->configSet(QStringLiteral("loja_nome"), QStringLiteral("Café Central"));
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    auto *cliente = janela.findChild<WebSyncClient *>();
    QVERIFY(cliente);
    emit cliente->sincronizacaoConcluida(false, c.texto);
    QCoreApplication::processEvents();
    nomeEEstadoDeSync(c, janela);
}

// The name saved in the general settings reaches the header at once.
void nomeDaLojaGuardado(ContextoTextoLongo &c)
{
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    emit ecra<MesasWidget>(janela)->irGestao();
    QCoreApplication::processEvents();
    auto *gestao = ecra<GestaoWidget>(janela);
    QVERIFY(gestao);
    emit gestao->nomeLojaAtualizado(c.texto);
    QCoreApplication::processEvents();
    QVERIFY(presente(c, &janela));
    c.verificar(&janela, QStringLiteral("shop name saved, management"));
    QCOMPARE(c.guiao.quantos(), 0);
}

// Two zones and a table with long names: the map's tabs (the all-zones tab
// stays whole) and tiles, then the table's order screen (header and info
// card).
void zonaEMesa(ContextoTextoLongo &c)
{
    c.bd.exec("UPDATE zonas SET nome = ? WHERE id = 1", {c.texto});
    c.bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (2, ?, 2, 1)", {c.texto.left(c.texto.size() - 3) + "DOS"});
    c.bd.exec("INSERT INTO mesas (nome, lugares, zona_id, multi_conta, ativo, ordem) VALUES ('Esplanada 1', 4, 2, 0, 1, 1)");
    c.bd.exec("UPDATE mesas SET nome = ? WHERE id = ?", {c.texto, MESA});
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela));
    auto *mapa = ecra<MesasWidget>(janela);
    QVERIFY(mapa);
    QVERIFY(presente(c, mapa));
    c.verificar(&janela, QStringLiteral("table map, all"));
    auto *abas = mapa->findChild<QTabWidget *>();
    QVERIFY(abas && abas->count() == 3);
    QVERIFY(abas->tabText(1).startsWith(c.texto.left(20)));
    abas->setCurrentIndex(1);
    QCoreApplication::processEvents();
    c.verificar(&janela, QStringLiteral("table map, zone"));
    ComandaWidget *comanda = abrirMesa(janela, MESA, c.texto);
    QVERIFY(comanda);
    QVERIFY(presente(c, comanda));
    c.verificar(&janela, QStringLiteral("table's order screen"));
    QCOMPARE(c.guiao.quantos(), 0);
}

// The logged operator with a long name: the last operator on an occupied
// table's tile, and the order screen's info card.
void operador(ContextoTextoLongo &c)
{
    c.bd.exec("UPDATE utilizadores SET nome = ? WHERE id = ?", {c.texto, GERENTE});
    const int conta = c.bd.db()->abrirConta(MESA, GERENTE, QString());
    QVERIFY(conta > 0);
    ItemComanda linha;
    linha.artigoId = 1;
    linha.designacao = QStringLiteral("Bife");
    linha.precoUnit = 999.99;
    linha.quantidade = 100;
    QVERIFY(c.bd.db()->atualizarConta(conta, {linha}, linha.total()));
    MainWindow janela(c.bd.db());
    QVERIFY(entrar(c, janela, c.texto));
    auto *mapa = ecra<MesasWidget>(janela);
    QVERIFY(mapa);
    QVERIFY(presente(c, mapa));
    c.verificar(&janela, QStringLiteral("operator's table map"));
    ComandaWidget *comanda = abrirMesa(janela, MESA, QStringLiteral("Salão 1"));
    QVERIFY(comanda);
    // It shares its line with the table's name: it may show little of itself.
    auto *nome = dynamic_cast<RotuloEncurtado *>(comanda->findChild<QLabel *>(QStringLiteral("lblOperadorInfo")));
    QVERIFY(nome);
    QCOMPARE(nome->textoInteiro(), c.texto);
    c.verificar(&janela, QStringLiteral("operator's order screen"));
    QCOMPARE(c.guiao.quantos(), 0);
}
} // namespace

QList<CasoTextoLongo> casosSala()
{
    return {
        {QStringLiteral("order screen"), QStringLiteral("family"), familia},
        {QStringLiteral("order screen"), QStringLiteral("item"), artigo},
        {QStringLiteral("comment dialog"), QStringLiteral("comment"), comentario},
        {QStringLiteral("header"), QStringLiteral("shop name"), nomeDaLoja},
        {QStringLiteral("header"), QStringLiteral("shop name saved"), nomeDaLojaGuardado},
        {QStringLiteral("header"), QStringLiteral("shop name beside a sync error"), nomeDaLojaComErroDeSync},
        {QStringLiteral("header"), QStringLiteral("sync error beside the shop name"), erroDeSyncLongo},
        {QStringLiteral("table map"), QStringLiteral("zone and table"), zonaEMesa},
        {QStringLiteral("table map"), QStringLiteral("operator"), operador},
    };
}
