#include "AppFiscal.h"
#include "BdTeste.h"
#include "CaixaDialog.h"
#include "CaixaReciboDialog.h"
#include "ComandaWidget.h"
#include "CopiasTeste.h"
#include "DiscoAFalhar.h"
#include "DocsTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "Impressao.h"
#include "LeiturasEmSequencia.h"
#include "LigacaoTeste.h"
#include "LojaDeVendas.h"
#include "PagamentoWidget.h"
#include "PaginasGestao.h"
#include "PainelTeste.h"
#include "PassosFalhados.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "VendasTeste.h"

#include <QFile>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonObject>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <optional>
#include <sqlite3.h>

namespace {
const int OPERADOR = LojaDeVendas::OPERADOR; // the store's super user
const int MESA = 4;

// An act whose write may fail at its commit: the statement whose step
// commits it (the till's writes commit as they step), whether it stands
// in the store, read on a connection of its own, and the keys of the box
// that leads its refusal when it does not stand and when that is not known.
struct Ato {
    const char *nome;
    const char *commit;
    const char *guardado;
    const char *naoGravado;
    const char *incerto;
};

const Ato ATOS[] = {
    {"abertura da caixa", "INSERT INTO caixa_sessao", "SELECT count(*) FROM caixa_sessao WHERE estado = 'aberta'",
     "caixa.abertura_recusada", "caixa.abertura_incerta"},
    {"sangria", "INSERT INTO caixa ", "SELECT count(*) FROM caixa WHERE tipo = 'Sangria'", "caixa.sangria_recusada",
     "caixa.sangria_incerta"},
    {"saída", "INSERT INTO caixa ", "SELECT count(*) FROM caixa WHERE tipo = 'Saída' AND descricao = 'Gás'",
     "caixa.saida_recusada", "caixa.saida_incerta"},
    {"fecho da caixa", "UPDATE caixa_sessao SET estado = 'fechada'",
     "SELECT count(*) FROM caixa_sessao WHERE estado = 'fechada'", "caixa.fecho_recusado", "caixa.fecho_incerto"},
    {"venda", "COMMIT", "SELECT count(*) FROM docs", "pagamento.erro_gravar_msg", "pagamento.venda_incerta_msg"},
    {"consulta", "COMMIT", "SELECT count(*) FROM consultas", "comanda.consulta_erro_msg",
     "comanda.consulta_incerta_msg"},
    {"bloqueio do sincronismo", "COMMIT",
     "SELECT count(*) FROM config WHERE (chave = 'sync_bloqueado' AND valor = '1') "
     "OR (chave = 'sync_bloqueado_motivo' AND valor = 'numeracao')",
     "gestao.sync_bloqueio_nao_gravado", "gestao.sync_bloqueio_incerto"},
};

const Ato *ato(const QString &nome)
{
    for (const Ato &a : ATOS) {
        if (nome == QString::fromUtf8(a.nome))
            return &a;
    }
    return nullptr;
}

bool daCaixa(const Ato &a)
{
    return QString::fromUtf8(a.commit) != QLatin1String("COMMIT");
}

// The start of the text of key `chave`, up to its reason.
QString inicio(const QString &chave)
{
    return t(chave, {{QStringLiteral("erro"), QStringLiteral("\x01")}}).section('\x01', 0, 0);
}

// How a refused act's box begins: the act and its outcome, then the disk.
// A document's box wraps the writer's own words: "nothing was recorded".
QString inicioDaRecusa(const Ato &a, bool incerto, const QString &pasta)
{
    const QString chave = QString::fromLatin1(incerto ? a.incerto : a.naoGravado);
    const bool documento = !daCaixa(a) && !chave.startsWith(QLatin1String("gestao."));
    return inicio(chave) + (documento && !incerto ? inicio(QStringLiteral("erro.gravar_falhou")) : QString())
           + inicioDaFalhaDoDisco(pasta);
}

// The panel of a screen that shows it through a graphics scene.
QWidget *painelNaCena(QWidget &ecra)
{
    auto *vista = ecra.findChild<QGraphicsView *>();
    for (QGraphicsItem *item : vista ? vista->scene()->items() : QList<QGraphicsItem *>()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

// Answers whatever an act opens: a question with Yes, the till's pad with
// 20 and a reason, the customer's details as they come; a receipt or a
// till slip is printed with its own button. Message boxes that are no
// question are only recorded.
int responder(QDialog &d)
{
    int resultado = 0;
    if (GuiaoDialogos::responderCaixaOuValor(d, resultado))
        return resultado;
    if (qobject_cast<ReceiptDialog *>(&d) || qobject_cast<CaixaReciboDialog *>(&d)) {
        auto *imprimir = d.findChild<QPushButton *>(QStringLiteral("btnImprimir"));
        if (!imprimir)
            qWarning("no print button on %s", d.metaObject()->className());
        else
            QTest::mouseClick(imprimir, Qt::LeftButton);
        return int(QDialog::Accepted);
    }
    d.accept();
    return int(QDialog::Accepted);
}

// The dialogs' script answering the next `respostas` dialogs, and what is
// printed kept in `impressos`.
void prepararGuiao(GuiaoDialogos &guiao, int respostas, QStringList &impressos)
{
    for (int i = 0; i < respostas; ++i)
        guiao.seguinte(responder);
    Impressao::definirDestino([&impressos](QTextDocument &documento) {
        impressos << documento.toPlainText();
        return true;
    });
}

// The act's screen, its store made ready: the button whose tap makes it.
struct Ecra {
    explicit Ecra(BdTeste &bd) : bd(bd) {}

    BdTeste &bd;
    std::optional<CaixaDialog> caixa;
    std::optional<PagamentoWidget> pagamento;
    std::optional<QWidget> janela;
    ComandaWidget *comanda = nullptr;
    std::optional<LigacaoTeste> ligacao;
    std::optional<GestaoWidget> gestao;

    QPushButton *preparar(const QString &nome)
    {
        QString erro;
        if (nome == QLatin1String("abertura da caixa")) {
            caixa.emplace(bd.db(), OPERADOR, QStringLiteral("Rui"), nullptr);
            return PainelTeste::botao(*caixa, t("caixa.abrir_caixa"));
        }
        if (nome == QLatin1String("sangria") || nome == QStringLiteral("saída")
            || nome == QLatin1String("fecho da caixa")) {
            if (!bd.db()->caixaAbrir(OPERADOR, 50.0, erro, 1))
                qWarning("%s", qPrintable(erro));
            caixa.emplace(bd.db(), OPERADOR, QStringLiteral("Rui"), nullptr);
            const char *chave = nome == QLatin1String("sangria") ? "caixa.sangria"
                                : nome == QStringLiteral("saída") ? "caixa.saida"
                                                                 : "caixa.fechar_caixa";
            return PainelTeste::botao(*caixa, t(chave));
        }
        if (nome == QLatin1String("venda") || nome == QLatin1String("consulta")) {
            LojaDeVendas::preparar(bd);
            bd.exec("INSERT OR IGNORE INTO mesas (id, nome) VALUES (?, 'Mesa 4')", {MESA});
            const QList<ItemComanda> pedido = LojaDeVendas::pedido();
            const int conta = bd.db()->abrirConta(MESA, OPERADOR, QString());
            if (conta <= 0 || !bd.db()->atualizarConta(conta, pedido, LojaDeVendas::total()))
                return nullptr;
            AppFiscal::init(bd.db());
            if (nome == QLatin1String("venda")) {
                pagamento.emplace(bd.db());
                pagamento->preparar(conta, pedido, LojaDeVendas::total(), QStringLiteral("Mesa 4"),
                                    QStringLiteral("Rui"), OPERADOR, {}, MESA);
                pagamento->resize(1024, 768);
                pagamento->show();
                QWidget *painel = painelNaCena(*pagamento);
                return painel ? painel->findChild<QPushButton *>(QStringLiteral("btnConfirmar")) : nullptr;
            }
            janela.emplace();
            comanda = new ComandaWidget(bd.db(), &*janela);
            comanda->resize(1024, 768);
            janela->resize(1024, 768);
            janela->show();
            comanda->carregarMesa(MESA, QStringLiteral("Mesa 4"), OPERADOR, QStringLiteral("Rui"));
            const QString texto = QStringLiteral("🖨  ") + t(QStringLiteral("comanda.imp_conta_curto"));
            for (QPushButton *b : comanda->findChildren<QPushButton *>()) {
                if (b->text() == texto)
                    return b;
            }
            return nullptr;
        }
        // The server numbers past a document this terminal has still to
        // send: the run blocks the push.
        bd.db()->configSet(QStringLiteral("sync_historico_verificado"), QStringLiteral("1"));
        const QString serie = bd.db()->numeracaoLocalInfo(1).value(QStringLiteral("doc_serie")).toString();
        DocsTeste::inserirDoc(bd, {{"numero", 40}, {"doc_serie", serie}});
        ligacao.emplace(bd.db());
        ligacao->servidor.responderJson("GET", "/api/sync/verificar_numeracao.php",
                                        {{"ok", true}, {"doc_serie", serie}, {"docs", QJsonObject{{"1", 42}}}});
        gestao.emplace(bd.db());
        gestao->setSyncClient(&ligacao->cliente);
        gestao->atualizarPermissoes(OPERADOR);
        gestao->resize(1024, 768);
        gestao->show();
        PaginasGestao::abrir(*gestao, GestaoWidget::PaginaSincronismo);
        return gestao->findChild<QPushButton *>(QStringLiteral("btnSyncAgora"));
    }
};
} // namespace

// Each act whose write may fail at its commit, tapped while that commit
// fails: as an I/O error after the commit stood, as a disk that refused
// its writes, and as one that stood but whose store the disk then would
// not read. The operator is told what the store holds, read on a
// connection of its own: an act that stands goes on as done (its slip or
// receipt printed, the push blocked with Unblock offered); one that does
// not is refused leading with the act and that nothing was recorded,
// naming the disk; one that cannot be read back is told as not known,
// naming the disk and where to look before repeating it, never as not
// recorded. In each language.
class TesteGravacoesConferidas : public QObject
{
    Q_OBJECT
public:
    // Before the first connection.
    TesteGravacoesConferidas() { DiscoAFalhar::instalar(); }

private slots:
    void init();
    void cleanup();
    void textosEmCadaLingua();
    void commitFalhado_data();
    void commitFalhado();
    void commitAdiadoPorOutroPrograma();
};

void TesteGravacoesConferidas::init()
{
    Relogio::fixar(QDateTime(QDate(2026, 3, 14), QTime(12, 30, 5)));
}

void TesteGravacoesConferidas::cleanup()
{
    Impressao::definirDestino({});
    Relogio::libertar();
    I18n::init(nullptr);
}

// The sentence of every outcome is its own in each language: in every
// dictionary, and not the Portuguese one in another.
void TesteGravacoesConferidas::textosEmCadaLingua()
{
    int vistas = 0;
    for (const Ato &a : ATOS) {
        for (const char *chave : {a.naoGravado, a.incerto}) {
            QSet<QString> frases;
            for (const char *lingua : {"pt", "en", "nl"}) {
                I18n::init(nullptr, QString::fromLatin1(lingua));
                const QString frase = inicio(QString::fromLatin1(chave));
                QVERIFY2(!frase.startsWith(QLatin1String(chave)) && frase.size() > 20,
                         qPrintable(QStringLiteral("%1 in %2").arg(QLatin1String(chave), QLatin1String(lingua))));
                frases << frase;
            }
            QCOMPARE(frases.size(), 3);
            ++vistas;
        }
    }
    QCOMPARE(vistas, 2 * int(std::size(ATOS)));
}

void TesteGravacoesConferidas::commitFalhado_data()
{
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QString>("desfecho"); // "ficou", "nao ficou" or "ilegivel"
    QTest::addColumn<QString>("lingua");
    const char *const linguas[] = {"pt", "en", "nl"};
    int n = 0;
    for (const Ato &a : ATOS) {
        for (const char *desfecho : {"ficou", "nao ficou", "ilegivel"}) {
            // Every act and outcome once, the languages taken in turn.
            const char *lingua = linguas[n++ % 3];
            QTest::addRow("%s, %s, %s", a.nome, desfecho, lingua)
                << QString::fromUtf8(a.nome) << QString::fromLatin1(desfecho) << QString::fromLatin1(lingua);
        }
    }
}

void TesteGravacoesConferidas::commitFalhado()
{
    QFETCH(QString, ato);
    QFETCH(QString, desfecho);
    QFETCH(QString, lingua);
    const Ato *a = ::ato(ato);
    QVERIFY(a);
    I18n::init(nullptr, lingua);

    BdTeste bd;
    GuiaoDialogos guiao;
    QStringList impressos;
    prepararGuiao(guiao, 6, impressos);
    Ecra ecra(bd);
    QPushButton *botao = ecra.preparar(ato);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(botao && botao->isVisible() && botao->isEnabled(), qPrintable(ato));
    guiao.limpar();
    const QString guardadoAntes = CopiasTeste::lerEm(bd.caminho(), QString::fromUtf8(a->guardado)).toString();

    // The fault the outcome needs, at the act's commit and nowhere before.
    std::optional<DiscoAFalhar::Falha> disco;
    std::optional<LeiturasEmSequencia> leituras;
    std::function<void()> antes;
    std::function<void()> depois;
    if (desfecho == QLatin1String("nao ficou")) {
        antes = [&] { disco.emplace(bd.pasta(), SQLITE_IOERR_WRITE); };
        depois = [&] { disco.reset(); };
    } else if (desfecho == QLatin1String("ilegivel")) {
        depois = [&] { leituras.emplace(bd.pasta(), 1, true); };
    }
    int leiturasRecusadas = 0;
    {
        CommitQueFalha commit(QString::fromLatin1(a->commit), antes, depois);
        QTest::mouseClick(botao, Qt::LeftButton);
        QVERIFY2(commit.tomada().startsWith(QLatin1String(a->commit)),
                 qPrintable(QStringLiteral("the act's commit was not reached: ") + commit.tomada()));
        if (leituras)
            leiturasRecusadas = leituras->recusadas();
        leituras.reset();
    }

    QStringList caixas;
    for (const GuiaoDialogos::Registo &r : guiao.registos()) {
        if (r.classe == QLatin1String("QMessageBox") && r.icone != QMessageBox::Question)
            caixas << r.texto;
    }
    const QByteArray descrito = GuiaoDialogos::descrever(guiao.registos()).toUtf8();
    const int guardado = CopiasTeste::lerEm(bd.caminho(), QString::fromUtf8(a->guardado)).toInt();
    const bool sincronismo = QString::fromLatin1(a->incerto).startsWith(QLatin1String("gestao."));
    const int acrescento = sincronismo ? 2 - guardadoAntes.toInt() : 1;
    // An I/O error after the commit stood leaves the act in the store; a
    // disk that refused the commit's writes leaves nothing of it.
    QCOMPARE(guardado, guardadoAntes.toInt() + (desfecho == QLatin1String("nao ficou") ? 0 : acrescento));

    if (desfecho == QLatin1String("ficou")) {
        if (sincronismo) {
            QVERIFY2(caixas == QStringList{t("gestao.sync_bloqueado_erro_numeracao")}, descrito.constData());
            auto *desbloquear = ecra.gestao->findChild<QPushButton *>(QStringLiteral("btnDesbloquearSync"));
            QVERIFY(desbloquear);
            QVERIFY(!desbloquear->isHidden() && desbloquear->isEnabled());
            QCOMPARE(PainelTeste::textoDe(*ecra.gestao, QStringLiteral("lblSyncEstado")), t("gestao.sync_bloqueado"));
        } else {
            QVERIFY2(caixas.isEmpty(), descrito.constData());
            QVERIFY2(impressos.size() == 1 && !impressos.first().trimmed().isEmpty(), descrito.constData());
        }
        // A document printed is the one stored, by its number.
        if (ato == QLatin1String("venda") || ato == QLatin1String("consulta")) {
            const QString tabela = ato == QLatin1String("venda") ? QStringLiteral("docs") : QStringLiteral("consultas");
            const QString numero =
                CopiasTeste::lerEm(bd.caminho(), "SELECT doc_type || ' ' || doc_serie || '/' || numero FROM " + tabela)
                    .toString();
            QVERIFY2(!numero.isEmpty() && impressos.first().contains(numero),
                     qPrintable(numero + '\n' + impressos.first()));
        }
        return;
    }
    const bool incerto = desfecho == QLatin1String("ilegivel");
    QVERIFY2(impressos.isEmpty(), qPrintable(impressos.join('\n')));
    QVERIFY2(caixas.size() == 1, descrito.constData());
    const QString esperado = inicioDaRecusa(*a, incerto, bd.pasta());
    QVERIFY2(caixas.first().startsWith(esperado),
             qPrintable(QStringLiteral("expected to start with:\n%1\ngot:\n%2").arg(esperado, caixas.first())));
    // Not known because the store was read and the disk refused it.
    if (incerto)
        QVERIFY2(leiturasRecusadas > 0, "the store was not read back after the commit failed");
    if (sincronismo && !incerto) {
        auto *desbloquear = ecra.gestao->findChild<QPushButton *>(QStringLiteral("btnDesbloquearSync"));
        QVERIFY(desbloquear);
        QVERIFY(desbloquear->isHidden());
    }
}

// Another program reads the store in its rollback journal while a bill is
// printed: the bill's commit finds it there and is put off (SQLite keeps
// the transaction, and the lock that waits for the reader to leave, which
// keeps every new reader out). The transaction ends with the refusal, so
// the look at the store is not kept out by this terminal's own lock: the
// bill is told as not recorded, never as not known, and nothing is stored.
void TesteGravacoesConferidas::commitAdiadoPorOutroPrograma()
{
    BdTeste bd;
    GuiaoDialogos guiao;
    QStringList impressos;
    prepararGuiao(guiao, 3, impressos);
    Ecra ecra(bd);
    QPushButton *botao = ecra.preparar(QStringLiteral("consulta"));
    QVERIFY(botao && botao->isVisible());
    guiao.limpar();
    bd.exec("PRAGMA journal_mode = DELETE");
    bd.exec("PRAGMA busy_timeout = 0"); // the commit is refused as it meets the reader
    sqlite3 *outro = nullptr;
    QCOMPARE(sqlite3_open_v2(QFile::encodeName(bd.caminho()).constData(), &outro, SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(outro, "BEGIN; SELECT count(*) FROM consultas;", nullptr, nullptr, nullptr), SQLITE_OK);
    QTest::mouseClick(botao, Qt::LeftButton);
    sqlite3_exec(outro, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(outro);

    QStringList caixas;
    for (const GuiaoDialogos::Registo &r : guiao.registos()) {
        if (r.classe == QLatin1String("QMessageBox"))
            caixas << r.texto;
    }
    const QByteArray descrito = GuiaoDialogos::descrever(guiao.registos()).toUtf8();
    QVERIFY2(caixas.size() == 1, descrito.constData());
    const QString ocupada = t(QStringLiteral("erro.base_ocupada"), {{QStringLiteral("erro"), QStringLiteral("\x01")}})
                                .section('\x01', 0, 0);
    const QString esperado =
        inicio(QStringLiteral("comanda.consulta_erro_msg")) + inicio(QStringLiteral("erro.gravar_falhou")) + ocupada;
    QVERIFY2(caixas.first().startsWith(esperado),
             qPrintable(QStringLiteral("expected to start with:\n%1\ngot:\n%2").arg(esperado, caixas.first())));
    QVERIFY(impressos.isEmpty());
    QCOMPARE(CopiasTeste::lerEm(bd.caminho(), QStringLiteral("SELECT count(*) FROM consultas")).toInt(), 0);
}

QTEST_MAIN(TesteGravacoesConferidas)
#include "tst_GravacoesConferidas.moc"
