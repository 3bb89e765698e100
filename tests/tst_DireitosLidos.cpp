#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "CopiasTeste.h"
#include "GestaoWidget.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "LoginWidget.h"
#include "PainelTeste.h"
#include "PartesDoTeste.h"
#include "TabelasWidget.h"

#include <QAbstractItemView>
#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

// The login and the rights of the management and catalogue windows read
// from a disk that fails one read at a time (EIO), as SQLite's own I/O-error tests do: the
// act is tapped once per read it makes, that one failing. Each tap either
// ends exactly as with no fault, or is refused with a box that names the
// disk, the window as it was and nothing stored changed; never a refusal by
// the operator's role or a wrong PIN. Once the disk answers, the same tap ends as with no
// fault.
class TesteDireitosLidos : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { CacheDoTerminal::casos(); }
    void init() { CacheDoTerminal::aplicar(); }
    // The management window's taps but Settings; Settings, which loads every
    // settings form after its rights; the catalogue's; the login's.
    void cadaLeituraNaGestao_data();
    void cadaLeituraNaGestao() { cadaLeituraFalhada(); }
    void cadaLeituraNasConfiguracoes_data();
    void cadaLeituraNasConfiguracoes() { cadaLeituraFalhada(); }
    void cadaLeituraNoCatalogo_data();
    void cadaLeituraNoCatalogo() { cadaLeituraFalhada(); }
    void cadaLeituraNaEntrada_data();
    void cadaLeituraNaEntrada() { cadaLeituraFalhada(); }

private:
    void cadaLeituraFalhada();
};

namespace {
using PainelTeste::filho;

// Operator 5, role "caixa", whose role grants every right the windows ask
// by its own rows, so each check reads them; a user manager, not a super
// user. User 7 is a super user.
void operadorComDireitos(BdTeste &bd)
{
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel, gestor_pos, super_user, usa_pos, ativo) "
            "VALUES (5, 'Caixa', '5555', 'caixa', 1, 0, 1, 1)");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel, gestor_pos, super_user) "
            "VALUES (7, 'Dona', '7777', 'admin', 1, 1)");
    bd.exec("DELETE FROM papel_permissoes");
    for (const char *grupo : {"dashboard", "tabelas", "configuracoes", "misc_editar_artigos"})
        bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', ?, 1)", {QString(grupo)});
}

// What the acts could change, read on a connection of its own.
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(caminho,
                              "SELECT (SELECT group_concat(id || ':' || nome || ':' || papel || ':' || super_user, ';') "
                              "FROM utilizadores) || '|' || (SELECT group_concat(papel || grupo || permitido, ';') "
                              "FROM papel_permissoes) || '|' || (SELECT count(*) FROM artigos) || '|' "
                              "|| (SELECT count(*) FROM familias) || '|' || (SELECT group_concat(chave || '=' || valor, ';') "
                              "FROM config)")
        .toString();
}

bool visivel(QWidget *w)
{
    return w && !w->isHidden();
}

// A window under test: what it shows that its rights decide, and the taps.
struct Janela
{
    std::unique_ptr<QWidget> widget;
    std::function<QString()> estado;
    std::function<void()> tocar;
    QSignalSpy *sinal = nullptr;
    std::unique_ptr<QSignalSpy> guardaSinal;
};

QString estadoGestao(GestaoWidget &j)
{
    auto *pilha = filho<QStackedWidget>(j, "stackPaginas");
    QStringList e;
    e << QString::number(visivel(filho<QPushButton>(j, "btnNavTabelas")))
      << QString::number(visivel(filho<QPushButton>(j, "btnNavConfiguracoes")))
      << QString::number(visivel(filho<QTabWidget>(j, "tabsDashboard")))
      << QString::number(visivel(pilha) ? pilha->currentIndex() : -1);
    return e.join(',');
}

QString estadoTabelas(TabelasWidget &j)
{
    QStringList e;
    for (const char *nome : {"btnNovoArtigo", "btnEditarArtigo", "btnNovaFamilia", "btnEliminarFamilia"})
        e << QString::number(visivel(filho<QPushButton>(j, nome)));
    auto *abas = j.findChild<QTabWidget *>();
    e << QString::number(abas && abas->isTabVisible(abas->count() - 1));
    return e.join(',');
}

void tocarBotao(QWidget &j, const char *nome)
{
    auto *b = filho<QPushButton>(j, nome);
    QVERIFY(b);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// The utilities tab of Settings, reached by taps.
void irParaUtilitarios(GestaoWidget &j)
{
    tocarBotao(j, "btnNavConfiguracoes");
    QWidget *pagina = filho<QWidget>(j, "paginaUtilitarios");
    QVERIFY(pagina);
    for (auto *abas : j.findChildren<QTabWidget *>()) {
        const int i = abas->indexOf(abas->currentWidget());
        for (int aba = 0; aba < abas->count(); ++aba) {
            if (abas->widget(aba)->isAncestorOf(pagina) && aba != i) {
                QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, abas->tabBar()->tabRect(aba).center());
                QCOMPARE(abas->currentIndex(), aba);
            }
        }
    }
    QVERIFY(pagina->isVisible());
}

// The management window on its dashboard, on screen: for operator 5, or
// for the super user 7 where the act is a super user's.
Janela gestao(BdTeste &bd, const QString &ato)
{
    auto *j = new GestaoWidget(bd.db());
    Janela r;
    r.widget.reset(j);
    const bool doSuperUtilizador = ato == "Repor backup";
    j->atualizarPermissoes(doSuperUtilizador ? 7 : 5);
    j->resize(1024, 700);
    j->show();
    r.estado = [j] { return estadoGestao(*j); };
    r.guardaSinal = std::make_unique<QSignalSpy>(j, &GestaoWidget::irTabelas);
    r.sinal = r.guardaSinal.get();
    const QByteArray nome = ato == "Atualizar"       ? "btnAtualizar"
                            : ato == "Tabelas"       ? "btnNavTabelas"
                            : ato == "Configurações" ? "btnNavConfiguracoes"
                            : doSuperUtilizador      ? "btnReporBackup"
                                                     : "btnTitulo";
    if (ato == "Dashboard") // away from it first, so the tap has somewhere to go
        filho<QPushButton>(*j, "btnNavDocumentos")->click();
    if (doSuperUtilizador)
        irParaUtilitarios(*j);
    r.tocar = [j, nome] { tocarBotao(*j, nome.constData()); };
    return r;
}

// The catalogue window for operator 5, on screen.
Janela catalogo(BdTeste &bd, const QString &ato)
{
    auto *j = new TabelasWidget(bd.db());
    Janela r;
    r.widget.reset(j);
    j->atualizarPermissoes(5);
    j->resize(1024, 700);
    j->show();
    r.estado = [j] { return estadoTabelas(*j); };
    if (ato.endsWith("a conta de um super utilizador")) {
        auto *abas = j->findChild<QTabWidget *>();
        abas->setCurrentIndex(abas->count() - 1);
        const QByteArray botao = ato.startsWith("Editar") ? "btnEditarUtilizador" : "btnEliminarUtilizador";
        r.tocar = [j, botao] {
            auto *tabela = filho<QTableWidget>(*j, "tabelaUtilizadores");
            QVERIFY(tabela);
            int linha = -1;
            for (int i = 0; i < tabela->rowCount(); ++i) {
                if (tabela->item(i, 0)->data(Qt::UserRole).toInt() == 7)
                    linha = i;
            }
            QVERIFY(linha >= 0);
            QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {},
                              tabela->visualRect(tabela->model()->index(linha, 0)).center());
            QCOMPARE(tabela->currentRow(), linha);
            tocarBotao(*j, botao.constData());
        };
    } else if (ato == "Mostrada de novo") {
        // As the management window's Tabelas brings it back: every show applies the rights again.
        r.tocar = [j] {
            j->hide();
            j->show();
        };
    } else {
        const QByteArray nome = ato == "Novo artigo" ? "btnNovoArtigo" : "btnNovaFamilia";
        if (ato != "Novo artigo") {
            auto *abas = j->findChild<QTabWidget *>();
            abas->setCurrentIndex(1);
        }
        r.tocar = [j, nome] { tocarBotao(*j, nome.constData()); };
    }
    return r;
}

// The login screen's keypad, which lives in a graphics scene.
QWidget *tecladoPin(LoginWidget &login)
{
    auto *cena = login.findChild<QGraphicsScene *>();
    for (QGraphicsItem *item : cena ? cena->items() : QList<QGraphicsItem *>()) {
        if (auto *proxy = dynamic_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

// The login screen, on screen; the tap types operator 5's PIN on its keypad
// and confirms it. Its state: the message under the PIN.
Janela entrada(BdTeste &bd)
{
    auto *j = new LoginWidget(bd.db());
    Janela r;
    r.widget.reset(j);
    j->resize(1024, 700);
    j->show();
    r.estado = [j] {
        auto *mensagem = tecladoPin(*j) ? tecladoPin(*j)->findChild<QLabel *>("lblMensagem") : nullptr;
        return mensagem ? mensagem->text() : QStringLiteral("(no message label)");
    };
    r.guardaSinal = std::make_unique<QSignalSpy>(j, &LoginWidget::loginSucesso);
    r.sinal = r.guardaSinal.get();
    r.tocar = [j] {
        QWidget *teclado = tecladoPin(*j);
        QVERIFY(teclado);
        for (const char *tecla : {"tecla_5", "tecla_5", "tecla_5", "tecla_5", "btnEntrar"}) {
            auto *b = filho<QPushButton>(teclado, tecla);
            QVERIFY(b);
            b->click();
        }
    };
    return r;
}

// What a tap ended in: the window's state, the dialogs it opened (class,
// title and text) and whether the window asked for the catalogue.
struct Desfecho
{
    QString estado;
    QStringList dialogos;
    int sinais = 0;
    bool operator==(const Desfecho &o) const
    {
        return estado == o.estado && dialogos == o.dialogos && sinais == o.sinais;
    }
};

QString descrever(const Desfecho &d)
{
    return d.estado + " | " + d.dialogos.join(" / ") + " | " + QString::number(d.sinais);
}
} // namespace

// Each act's sweep fails a read in the statements that give the rights it
// exists for (a piece of each): operator 5's role and its group, the
// super user's flag, the PIN's operator. With one page, also those that
// SQLite's own cache answers from an earlier read's pages.
namespace {
const QString PAPEL = QStringLiteral("SELECT papel, super_user FROM utilizadores WHERE id = 5");

QString grupo(const char *nome)
{
    return QStringLiteral("FROM papel_permissoes WHERE papel = 'caixa' AND grupo = '%1'").arg(QLatin1String(nome));
}

QString superUtilizador(int id)
{
    return QStringLiteral("SELECT super_user FROM utilizadores WHERE id = %1").arg(id);
}

void colunas()
{
    QTest::addColumn<QString>("janela");
    QTest::addColumn<QString>("ato");
    QTest::addColumn<QStringList>("alcance");
    QTest::addColumn<QStringList>("alcanceUmaPagina");
}

void linha(const char *janela, const char *ato, const QStringList &alcance, const QStringList &umaPagina = {})
{
    QTest::newRow(ato) << janela << ato << alcance << umaPagina;
}
} // namespace

void TesteDireitosLidos::cadaLeituraNaGestao_data()
{
    colunas();
    linha("gestao", "Atualizar", {superUtilizador(5), grupo("tabelas")},
          {PAPEL, grupo("configuracoes"), grupo("dashboard")});
    linha("gestao", "Tabelas", {PAPEL, grupo("tabelas")});
    linha("gestao", "Dashboard", {PAPEL, grupo("dashboard")});
    linha("gestao", "Repor backup", {superUtilizador(7)});
}

void TesteDireitosLidos::cadaLeituraNasConfiguracoes_data()
{
    colunas();
    linha("gestao", "Configurações", {PAPEL, grupo("configuracoes")});
}

void TesteDireitosLidos::cadaLeituraNoCatalogo_data()
{
    colunas();
    linha("catalogo", "Novo artigo", {PAPEL, grupo("misc_editar_artigos")});
    linha("catalogo", "Nova família", {PAPEL, grupo("misc_editar_artigos")});
    // The list of users is read again first, from the same pages as the flags.
    linha("catalogo", "Editar a conta de um super utilizador", {"gestor_pos, super_user, papel, pin_code IS NOT NULL"},
          {superUtilizador(7), superUtilizador(5)});
    linha("catalogo", "Eliminar a conta de um super utilizador", {superUtilizador(7)}, {superUtilizador(5)});
    linha("catalogo", "Mostrada de novo",
          {"SELECT gestor_pos, super_user FROM utilizadores WHERE id = 5", grupo("misc_editar_artigos")}, {PAPEL});
}

void TesteDireitosLidos::cadaLeituraNaEntrada_data()
{
    colunas();
    linha("entrada", "PIN", {"FROM utilizadores WHERE pin_code = '5555'"});
}

void TesteDireitosLidos::cadaLeituraFalhada()
{
    QFETCH(QString, janela);
    QFETCH(QString, ato);
    QFETCH(QStringList, alcance);
    QFETCH(QStringList, alcanceUmaPagina);
    BdTeste bd;
    operadorComDireitos(bd);
    GuiaoDialogos guiao;
    const QString antes = guardado(bd.caminho());
    QVERIFY(!antes.isEmpty());
    const QString prefixoDisco = t("erro.disco_falhou").section(QStringLiteral(":pasta"), 0, 0);
    const QString pasta = QFileInfo(bd.pasta()).fileName();
    const QString semDireito = t("perm.negado_msg");

    // A tap with the `k`-th read failing (none when 0), then the same tap
    // with the disk answering; the reads the first made. The statements a
    // read failed in go to `falhadas`.
    QStringList falhadas;
    const auto tocar = [&](int k, Desfecho &d, Desfecho &outra, QString &estadoAntes) {
        Janela j = janela == "gestao" ? gestao(bd, ato) : janela == "catalogo" ? catalogo(bd, ato) : entrada(bd);
        if (QTest::currentTestFailed())
            return 0;
        estadoAntes = j.estado();
        guiao.limpar();
        // Out of SQLite's cache, as in a store bigger than it, so the
        // rights are read from the disk.
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        bd.exec("PRAGMA shrink_memory");
        int contadas = 0;
        {
            const LeiturasEmSequencia leitura(bd.pasta(), k);
            j.tocar();
            contadas = leitura.contadas();
            if (!leitura.instrucao().isEmpty() && !falhadas.contains(leitura.instrucao()))
                falhadas << leitura.instrucao();
        }
        const auto desfecho = [&](Desfecho &f) {
            f.estado = j.estado();
            for (const GuiaoDialogos::Registo &r : guiao.registos())
                f.dialogos << r.classe + ": " + r.titulo + ": " + r.texto;
            f.sinais = j.sinal ? int(j.sinal->count()) : 0;
            guiao.limpar();
            if (j.sinal)
                j.sinal->clear();
        };
        desfecho(d);
        j.tocar();
        desfecho(outra);
        return contadas;
    };

    Desfecho semFalha;
    Desfecho outraSemFalha;
    QString estadoAntes;
    const int leituras = tocar(0, semFalha, outraSemFalha, estadoAntes);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(leituras > 0, "the tap read nothing from the disk");
    QVERIFY(!semFalha.dialogos.join('\n').contains(prefixoDisco));

    for (int k = 1; k <= leituras; ++k) {
        Desfecho d;
        Desfecho depois;
        tocar(k, d, depois, estadoAntes);
        QVERIFY(!QTest::currentTestFailed());
        const QString caso = QStringLiteral("read %1 of %2: %3").arg(k).arg(leituras).arg(descrever(d));
        const bool comoSemFalha = d == semFalha;
        const bool recusadoNomeandoODisco = d.estado == estadoAntes && d.sinais == 0 && d.dialogos.size() == 1
                                            && d.dialogos.first().contains(prefixoDisco)
                                            && d.dialogos.first().contains(pasta);
        QVERIFY2(comoSemFalha || recusadoNomeandoODisco, qPrintable(caso));
        QVERIFY2(semFalha.dialogos.join('\n').contains(semDireito) || !d.dialogos.join('\n').contains(semDireito),
                 qPrintable(caso));
        QCOMPARE(guardado(bd.caminho()), antes);

        // The disk answers again: the same tap ends as a second one with no fault.
        QVERIFY2(depois == outraSemFalha,
                 qPrintable(QStringLiteral("after read %1: %2").arg(k).arg(descrever(depois))));
    }
    QCOMPARE(guardado(bd.caminho()), antes);
    exigirAlcance(falhadas, CacheDoTerminal::umaPagina() ? alcance + alcanceUmaPagina : alcance);
}

QTEST_MAIN_EM_PARTES(TesteDireitosLidos)
#include "tst_DireitosLidos.moc"
