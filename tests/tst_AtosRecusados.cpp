#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CopiasTeste.h"
#include "DiscoAFalhar.h"
#include "EnumeradorDispositivos.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "PassosFalhados.h"
#include "ServidorCentralTeste.h"
#include "TabelasWidget.h"
#include "WebSyncClient.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <optional>
#include <sqlite3.h>

namespace {
const int OPERADOR = 5;
// Manages the users, where the cashier may not.
const int GERENTE = 6;
const QByteArray ZONAS_MESAS = "/api/sync/zonas_mesas.php";
const QByteArray PULL = "/api/sync/pull.php?loja_id=3";

// An act: where it is tapped, and what its refusal box says first when the
// disk refuses its writes and when it refuses its reads.
struct Ato {
    const char *nome;
    const char *janela;   // "catalogo", "gestao" or "caixa"
    const char *pagina;   // the tab or page it is on
    const char *linha;    // the row tapped first; none for a new record
    const char *botao;    // the button's object name, or its text's key on the till
    const char *naEscrita;
    const char *naLeitura;
};

const Ato ATOS[] = {
    {"artigo novo", "catalogo", "0", nullptr, "btnNovoArtigo", "gestao.artigo_nao_guardado", "gestao.artigo_nao_guardado"},
    {"artigo editado", "catalogo", "0", "1", "btnEditarArtigo", "gestao.artigo_nao_guardado",
     "gestao.artigo_nao_guardado"},
    {"família nova", "catalogo", "1", nullptr, "btnNovaFamilia", "gestao.familia_nao_guardada",
     "gestao.familia_nao_guardada"},
    {"família editada", "catalogo", "1", "Bebidas", "btnEditarFamilia", "gestao.familia_nao_guardada",
     "gestao.familia_nao_guardada"},
    {"comentário novo", "catalogo", "2", nullptr, "btnNovoComentario", "gestao.comentario_nao_guardado",
     "gestao.comentario_nao_guardado"},
    {"comentário editado", "catalogo", "2", "sem gelo", "btnEditarComentario", "gestao.comentario_nao_guardado",
     "gestao.comentario_nao_guardado"},
    {"artigo eliminado", "catalogo", "0", "1", "btnEliminarArtigo", "gestao.artigo_nao_eliminado",
     "gestao.artigo_nao_eliminado"},
    {"família eliminada", "catalogo", "1", "Bebidas", "btnEliminarFamilia", "gestao.familia_nao_eliminada",
     "gestao.familia_nao_eliminada"},
    {"comentário eliminado", "catalogo", "2", "sem gelo", "btnEliminarComentario", "gestao.comentario_nao_eliminado",
     "gestao.comentario_nao_eliminado"},
    {"utilizador editado", "catalogo", "3", "Caixa", "btnEditarUtilizador", "gestao.utilizador_nao_guardado",
     "gestao.utilizador_nao_guardado"},
    {"utilizador eliminado", "catalogo", "3", "Rui", "btnEliminarUtilizador", "gestao.utilizador_nao_eliminado",
     "gestao.utilizador_nao_eliminado"},
    {"secção nova", "gestao", "paginaSeccoes", nullptr, "btnNovo", "gestao.seccao_nao_guardada",
     "gestao.seccao_nao_guardada"},
    {"secção editada", "gestao", "paginaSeccoes", "Cozinha", "btnEditar", "gestao.seccao_nao_guardada",
     "gestao.seccao_nao_guardada"},
    {"secção eliminada", "gestao", "paginaSeccoes", "Cozinha", "btnEliminar", "gestao.seccao_nao_eliminada",
     "gestao.seccao_nao_eliminada"},
    {"impressora nova", "gestao", "paginaImpressoras", nullptr, "btnNovo", "gestao.impressora_nao_guardada",
     "gestao.impressora_nao_guardada"},
    {"impressora editada", "gestao", "paginaImpressoras", "Bar", "btnEditar", "gestao.impressora_nao_guardada",
     "gestao.impressora_nao_guardada"},
    {"impressora eliminada", "gestao", "paginaImpressoras", "Bar", "btnEliminar", "gestao.impressora_nao_eliminada",
     "gestao.impressora_nao_eliminada"},
    {"balança nova", "gestao", "paginaBalancas", nullptr, "btnNovo", "gestao.balanca_nao_guardada",
     "gestao.balanca_nao_guardada"},
    {"balança editada", "gestao", "paginaBalancas", "Talho", "btnEditar", "gestao.balanca_nao_guardada",
     "gestao.balanca_nao_guardada"},
    {"balança eliminada", "gestao", "paginaBalancas", "Talho", "btnEliminar", "gestao.balanca_nao_eliminada",
     "gestao.balanca_nao_eliminada"},
    {"zona nova", "gestao", "paginaZonas", nullptr, "btnNovo", "gestao.zona_guardada_sem_catalogo",
     "gestao.zona_nao_guardada"},
    {"zona editada", "gestao", "paginaZonas", "Sala", "btnEditar", "gestao.zona_guardada_sem_catalogo",
     "gestao.zona_nao_guardada"},
    {"zona eliminada", "gestao", "paginaZonas", "Sala", "btnEliminar", "gestao.zona_eliminada_sem_catalogo",
     "gestao.zona_eliminada_sem_catalogo"},
    {"mesa nova", "gestao", "paginaMesas", nullptr, "btnNovo", "gestao.mesa_guardada_sem_catalogo",
     "gestao.mesa_nao_guardada"},
    {"mesa editada", "gestao", "paginaMesas", "Sala 1", "btnEditar", "gestao.mesa_guardada_sem_catalogo",
     "gestao.mesa_nao_guardada"},
    {"mesa eliminada", "gestao", "paginaMesas", "Sala 1", "btnEliminar", "gestao.mesa_eliminada_sem_catalogo",
     "gestao.mesa_eliminada_sem_catalogo"},
    {"abertura da caixa", "caixa", "fechada", nullptr, "caixa.abrir_caixa", "caixa.abertura_recusada",
     "caixa.abertura_recusada"},
    {"sangria", "caixa", "aberta", nullptr, "caixa.sangria", "caixa.sangria_recusada", "caixa.sangria_recusada"},
    {"saída", "caixa", "aberta", nullptr, "caixa.saida", "caixa.saida_recusada", "caixa.saida_recusada"},
    {"fecho da caixa", "caixa", "aberta", nullptr, "caixa.fechar_caixa", "caixa.fecho_recusado",
     "caixa.fecho_recusado"},
};

const Ato *ato(const QString &nome)
{
    for (const Ato &a : ATOS) {
        if (nome == QString::fromUtf8(a.nome))
            return &a;
    }
    return nullptr;
}

// The operator may edit the catalogue, a manager the users, and a waiter
// without a till may go; one of each record, a zone with a table, and the till open with €50.00 unless it must
// be closed.
void loja(BdTeste &bd, bool caixaAberta)
{
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel, gestor_pos, super_user, usa_pos, ativo) "
            "VALUES (?, 'Caixa', '5555', 'caixa', 0, 0, 1, 1)",
            {OPERADOR});
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel, gestor_pos, super_user, usa_pos, ativo) "
            "VALUES (?, 'Sofia', '6666', 'gerente', 1, 0, 1, 1)",
            {GERENTE});
    bd.exec("INSERT INTO utilizadores (nome, pin_code, papel, gestor_pos, super_user, usa_pos, ativo) "
            "VALUES ('Rui', '7777', 'caixa', 0, 0, 1, 1)");
    bd.exec("DELETE FROM papel_permissoes");
    bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'misc_editar_artigos', 1)");
    for (const char *tabela : {"contas_abertas", "mesas", "zonas", "seccoes", "impressoras", "balancas", "artigos",
                               "familias", "comentarios"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (1, 'Bebidas', '#336699')");
    bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, flg_venda, unidades) "
            "VALUES (1, '1', 'Café', 0.8, 23, 1, 1, 'un')");
    bd.exec("INSERT INTO comentarios (id, descricao) VALUES (1, 'sem gelo')");
    bd.exec("INSERT INTO impressoras (id, nome, tipo, destino, ordem, ativo) VALUES (1, 'Bar', 'ecra', '', 1, 1)");
    bd.exec("INSERT INTO seccoes (id, nome, impressora_id, ordem, ativo) VALUES (1, 'Cozinha', 1, 1, 1)");
    bd.exec("INSERT INTO balancas (id, nome, tipo, destino, protocolo, ordem, ativo) "
            "VALUES (1, 'Talho', 'rede', '', 'generico', 1, 1)");
    bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (1, 'Sala', 1, 1)");
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem, ativo, multi_conta) "
            "VALUES (1, 'Sala 1', 4, 1, 1, 1, 0)");
    if (caixaAberta) {
        QString erro;
        QVERIFY2(bd.db()->caixaAbrir(OPERADOR, 50.0, erro, 1), qPrintable(erro));
    }
}

// What the acts could change, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(
               caminho,
               "SELECT (SELECT group_concat(designacao || apagado) FROM artigos) || '|' || "
               "(SELECT group_concat(nome) FROM familias) || '|' || (SELECT group_concat(descricao) FROM comentarios) || '|' || (SELECT "
               "group_concat(nome) FROM seccoes) || '|' || (SELECT group_concat(nome) FROM impressoras) || '|' || "
               "(SELECT group_concat(nome) FROM balancas) || '|' || (SELECT group_concat(nome) FROM zonas) || '|' || "
               "(SELECT group_concat(nome) FROM mesas) || '|' || (SELECT group_concat(estado) FROM caixa_sessao) || "
               "'|' || (SELECT count(*) FROM caixa) || '|' || (SELECT group_concat(nome || pin_code || ativo) FROM "
               "utilizadores)")
        .toString();
}

// The start of the box of key `chave`, up to its reason.
QString inicio(const char *chave)
{
    return t(QString::fromLatin1(chave), {{"erro", "\x01"}}).section('\x01', 0, 0);
}

// Answers whatever the act opens: a question with Yes, the till's amount pad
// with 20 (and a reason), a form with a name in every empty name field;
// message boxes that are no question are only recorded.
int responder(QDialog &d)
{
    int resultado = 0;
    if (GuiaoDialogos::responderCaixaOuValor(d, resultado))
        return resultado;
    const QList<QLineEdit *> campos = d.findChildren<QLineEdit *>();
    bool nomeado = false;
    for (const char *nome : {"campoNome", "campoDesignacao", "campoDescricao"}) {
        if (auto *campo = d.findChild<QLineEdit *>(QLatin1String(nome))) {
            nomeado = true;
            if (campo->text().trimmed().isEmpty())
                campo->setText(QStringLiteral("Novo"));
        }
    }
    if (!nomeado && !campos.isEmpty() && campos.first()->text().trimmed().isEmpty())
        campos.first()->setText(QStringLiteral("Novo"));
    return int(QDialog::Accepted);
}

void tocarLinha(QTableWidget *tabela, const QString &nome)
{
    QVERIFY(tabela);
    int linha = -1;
    for (int r = 0; r < tabela->rowCount(); ++r) {
        if (tabela->item(r, 0) && tabela->item(r, 0)->text() == nome)
            linha = r;
    }
    QVERIFY2(linha >= 0, qPrintable(nome));
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {},
                      tabela->visualRect(tabela->model()->index(linha, 0)).center());
    QCOMPARE(tabela->currentRow(), linha);
}

// The act's screen, on screen, with its row tapped: the button to tap.
struct Ecra {
    Ecra(BdTeste &bd, const Ato &ato) : bd(bd), ato(ato) {}

    BdTeste &bd;
    const Ato &ato;
    ServidorCentralTeste servidor;
    WebSyncClient cliente{bd.db()};
    std::optional<TabelasWidget> catalogo;
    std::optional<GestaoWidget> gestao;
    std::optional<CaixaDialog> caixa;

    QPushButton *preparar()
    {
        const QString janela = QString::fromLatin1(ato.janela);
        const QString pagina = QString::fromLatin1(ato.pagina);
        if (janela == "caixa") {
            caixa.emplace(bd.db(), OPERADOR, QStringLiteral("Rui"), nullptr);
            return PainelTeste::botao(*caixa, t(ato.botao));
        }
        if (janela == "catalogo") {
            catalogo.emplace(bd.db());
            catalogo->atualizarPermissoes(pagina == "3" ? GERENTE : OPERADOR);
            catalogo->resize(1024, 700);
            catalogo->show();
            auto *abas = catalogo->findChild<QTabWidget *>();
            if (!abas)
                return nullptr;
            QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, abas->tabBar()->tabRect(pagina.toInt()).center());
            if (ato.linha)
                tocarLinha(qobject_cast<QTableWidget *>(abas->currentWidget()->findChild<QTableWidget *>()),
                           QString::fromUtf8(ato.linha));
            return catalogo->findChild<QPushButton *>(QLatin1String(ato.botao));
        }
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
        servidor.responderJson("POST", ZONAS_MESAS, {{"ok", true}, {"id", 40}});
        // The pull brings a new zone and table: it writes.
        servidor.responderTexto("GET", PULL,
                                R"({"ok":true,"zonas":[{"id":1,"nome":"Sala","ordem":1,"ativo":1},
            {"id":40,"nome":"Nova","ordem":6,"ativo":1}],
            "mesas":[{"id":1,"nome":"Sala 1","lugares":4,"zona_id":1,"ordem":1,"ativo":1,"multi_conta":0},
            {"id":40,"nome":"Nova","lugares":2,"zona_id":null,"ordem":9,"ativo":1,"multi_conta":0}]})");
        gestao.emplace(bd.db());
        gestao->setSyncClient(&cliente);
        gestao->resize(1024, 768);
        gestao->show();
        PaginasGestao::abrirConfiguracoes(*gestao);
        gestao->atualizarTudo();
        QWidget *p = gestao->findChild<QWidget *>(pagina);
        if (!p)
            return nullptr;
        PaginasGestao::mostrarAba(p);
        if (ato.linha)
            tocarLinha(p->findChild<QTableWidget *>(), QString::fromUtf8(ato.linha));
        return p->findChild<QPushButton *>(QLatin1String(ato.botao));
    }
};

// The act's screen on a shop of its own, its button found and shown; the
// questions on the way there answered and forgotten. A test fails where the
// screen or its button is missing.
struct AtoPreparado {
    AtoPreparado(const Ato &a, bool caixaAberta)
    {
        loja(bd, caixaAberta);
        for (int i = 0; i < 4; ++i)
            guiao.seguinte(responder);
        ecra.emplace(bd, a);
        botao = ecra->preparar();
        guiao.limpar();
        if (!QTest::currentTestFailed())
            QVERIFY(botao && botao->isVisible());
    }

    BdTeste bd;
    GuiaoDialogos guiao;
    std::optional<Ecra> ecra;
    QPushButton *botao = nullptr;
};
} // namespace

// Every act that saves or deletes a record of the catalogue, the users, the
// peripherals or the zones and tables, and every act of the till, tapped while the store's
// disk refuses its writes, or its reads from the first on: the box that
// refuses it says first, in the operator's language, which act was not done
// (or, for a zone or a table, that the central server has it and this
// terminal has not), then names the disk. A cashier who has just taken cash
// from the drawer reads whether it was recorded. Nothing stored changes.
class TesteAtosRecusados : public QObject
{
    Q_OBJECT
public:
    // Before the first connection.
    TesteAtosRecusados() { DiscoAFalhar::instalar(); }

private slots:
    void init();
    void cleanup();
    void catalogo_data();
    void catalogo();
    void perifericos_data();
    void perifericos();
    void zonasEMesas_data();
    void zonasEMesas();
    void caixa_data();
    void caixa();
    void eliminacaoPorConfirmar_data();
    void eliminacaoPorConfirmar();
    void eliminacaoQueFicou_data();
    void eliminacaoQueFicou();

private:
    // The rows "ato", "lingua" and "falha" of the acts `doEcra` keeps.
    static void linhas(const std::function<bool(const Ato &)> &doEcra);
    // The row's act tapped under its fault, its box checked.
    static void recusado();
};

void TesteAtosRecusados::init()
{
    EnumeradorDispositivos::fixar({}, {});
    WebSyncClient::definirFornecedorInterfaces([] { return QList<InterfaceRede>(); });
}

void TesteAtosRecusados::cleanup()
{
    EnumeradorDispositivos::repor();
    I18n::init(nullptr);
}

void TesteAtosRecusados::linhas(const std::function<bool(const Ato &)> &doEcra)
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("falha"); // "escritas" or "leituras"
    for (const Ato &a : ATOS) {
        if (!doEcra(a))
            continue;
        for (const char *lingua : {"pt", "en", "nl"}) {
            for (const char *falha : {"escritas", "leituras"})
                QTest::addRow("%s, %s, %s", a.nome, lingua, falha) << QString::fromUtf8(a.nome) << lingua << falha;
        }
    }
}

namespace {
bool naPagina(const Ato &a, std::initializer_list<const char *> paginas)
{
    for (const char *p : paginas) {
        if (qstrcmp(a.pagina, p) == 0)
            return true;
    }
    return false;
}
} // namespace

void TesteAtosRecusados::catalogo_data()
{
    linhas([](const Ato &a) { return qstrcmp(a.janela, "catalogo") == 0; });
}

void TesteAtosRecusados::catalogo()
{
    recusado();
}

void TesteAtosRecusados::perifericos_data()
{
    linhas([](const Ato &a) { return naPagina(a, {"paginaSeccoes", "paginaImpressoras", "paginaBalancas"}); });
}

void TesteAtosRecusados::perifericos()
{
    recusado();
}

void TesteAtosRecusados::zonasEMesas_data()
{
    linhas([](const Ato &a) { return naPagina(a, {"paginaZonas", "paginaMesas"}); });
}

void TesteAtosRecusados::zonasEMesas()
{
    recusado();
}

void TesteAtosRecusados::caixa_data()
{
    linhas([](const Ato &a) { return qstrcmp(a.janela, "caixa") == 0; });
}

void TesteAtosRecusados::caixa()
{
    recusado();
}

void TesteAtosRecusados::recusado()
{
    QFETCH(QString, ato);
    QFETCH(QString, lingua);
    QFETCH(QString, falha);
    const Ato *a = ::ato(ato);
    QVERIFY(a);
    const char *chave = falha == "escritas" ? a->naEscrita : a->naLeitura;
    // The sentence is the act's own in each language: in every dictionary,
    // and not the Portuguese one in another.
    QStringList frases;
    for (const char *l : {"pt", "en", "nl"}) {
        I18n::init(nullptr, QString::fromLatin1(l));
        frases << inicio(chave);
        QVERIFY2(!frases.last().startsWith(QLatin1String(chave)) && frases.last().size() > 10,
                 qPrintable(QStringLiteral("%1 in %2").arg(QLatin1String(chave), QLatin1String(l))));
    }
    QCOMPARE(QSet<QString>(frases.cbegin(), frases.cend()).size(), 3);
    I18n::init(nullptr, lingua);

    AtoPreparado preparado(*a, QString::fromLatin1(a->pagina) != "fechada");
    QVERIFY(!QTest::currentTestFailed());
    BdTeste &bd = preparado.bd;
    GuiaoDialogos &guiao = preparado.guiao;
    QPushButton *botao = preparado.botao;
    const QString antes = guardado(bd.caminho());
    bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    int recusadas = 0;
    if (falha == "escritas") {
        DiscoAFalhar::Falha disco(bd.pasta(), SQLITE_IOERR_WRITE);
        QTest::mouseClick(botao, Qt::LeftButton);
        recusadas = disco.recusadas();
    } else {
        bd.exec("PRAGMA shrink_memory");
        LeiturasEmSequencia leituras(bd.pasta(), 1, true);
        QTest::mouseClick(botao, Qt::LeftButton);
        recusadas = leituras.recusadas();
    }
    QStringList caixas;
    for (const GuiaoDialogos::Registo &r : guiao.registos()) {
        if (r.classe == QLatin1String("QMessageBox") && r.icone != QMessageBox::Question)
            caixas << r.texto;
    }
    const QByteArray descrito = GuiaoDialogos::descrever(guiao.registos()).toUtf8();
    QVERIFY2(recusadas > 0, descrito.constData());
    QVERIFY2(caixas.size() == 1, descrito.constData());
    QVERIFY2(caixas.first().startsWith(frases.at(QStringList({"pt", "en", "nl"}).indexOf(lingua))
                                       + inicioDaFalhaDoDisco(bd.pasta())),
             descrito.constData());
    QCOMPARE(guardado(bd.caminho()), antes);
}

void TesteAtosRecusados::eliminacaoPorConfirmar_data()
{
    QTest::addColumn<QString>("ato");
    for (const Ato &a : ATOS) {
        if (QByteArray(a.naEscrita).contains("_nao_eliminad"))
            QTest::newRow(a.nome) << QString::fromUtf8(a.nome);
    }
}

// A delete whose commit the disk refused may have stood: the store is read
// again before the answer. The delete is tapped with the disk refusing its
// writes, and its reads failing from each one on: the box says the record
// was not deleted, or, where the store could not be read back, that the
// delete could not be confirmed, naming the disk either way; nothing stored
// changes. The sweep reaches the read back.
void TesteAtosRecusados::eliminacaoPorConfirmar()
{
    QFETCH(QString, ato);
    const Ato *a = ::ato(ato);
    QVERIFY(a);
    I18n::init(nullptr, QStringLiteral("pt"));
    const QString naoEliminado = inicio(a->naEscrita);
    const QString porConfirmar = inicio("gestao.eliminacao_incerta");
    int leituras = -1;
    int porLer = 0;
    for (int n = 0; leituras < 0 || n <= leituras; ++n) {
        AtoPreparado preparado(*a, true);
        QVERIFY(!QTest::currentTestFailed());
        BdTeste &bd = preparado.bd;
        GuiaoDialogos &guiao = preparado.guiao;
        QPushButton *botao = preparado.botao;
        const QString antes = guardado(bd.caminho());
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        {
            DiscoAFalhar::Falha disco(bd.pasta(), SQLITE_IOERR_WRITE);
            LeiturasEmSequencia falhadas(bd.pasta(), n, true);
            QTest::mouseClick(botao, Qt::LeftButton);
            if (n == 0)
                leituras = falhadas.contadas();
        }
        QStringList caixas;
        for (const GuiaoDialogos::Registo &r : guiao.registos()) {
            if (r.classe == QLatin1String("QMessageBox") && r.icone != QMessageBox::Question)
                caixas << r.texto;
        }
        const QByteArray descrito = QByteArray::number(n) + ": " + GuiaoDialogos::descrever(guiao.registos()).toUtf8();
        QVERIFY2(caixas.size() == 1, descrito.constData());
        const QString disco = inicioDaFalhaDoDisco(bd.pasta());
        if (caixas.first().startsWith(porConfirmar + disco))
            ++porLer;
        else
            QVERIFY2(caixas.first().startsWith(naoEliminado + disco), descrito.constData());
        QCOMPARE(guardado(bd.caminho()), antes);
    }
    QVERIFY2(leituras > 0, "the delete read nothing");
    QVERIFY2(porLer > 0, "no run failed the read back");
}

void TesteAtosRecusados::eliminacaoQueFicou_data()
{
    eliminacaoPorConfirmar_data();
}

// A delete whose commit stood, though the disk refused its last flush: the
// store read again holds it, so it is told as done: no box, the record gone
// from the store.
void TesteAtosRecusados::eliminacaoQueFicou()
{
    QFETCH(QString, ato);
    const Ato *a = ::ato(ato);
    QVERIFY(a);
    I18n::init(nullptr, QStringLiteral("pt"));
    AtoPreparado preparado(*a, true);
    QVERIFY(!QTest::currentTestFailed());
    BdTeste &bd = preparado.bd;
    GuiaoDialogos &guiao = preparado.guiao;
    QPushButton *botao = preparado.botao;
    const QString antes = guardado(bd.caminho());
    QString tomada;
    {
        CommitQueFalha commit(QStringLiteral("COMMIT"));
        QTest::mouseClick(botao, Qt::LeftButton);
        tomada = commit.tomada();
    }
    QVERIFY2(tomada.startsWith(QLatin1String("COMMIT")), qPrintable(tomada));
    for (const GuiaoDialogos::Registo &r : guiao.registos())
        QVERIFY2(r.classe != QLatin1String("QMessageBox") || r.icone == QMessageBox::Question,
                 qPrintable(GuiaoDialogos::descrever(guiao.registos())));
    QVERIFY(guardado(bd.caminho()) != antes);
}

QTEST_MAIN_EM_PARTES(TesteAtosRecusados)
#include "tst_AtosRecusados.moc"
