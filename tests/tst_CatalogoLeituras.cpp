#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "PartesDoTeste.h"
#include "CopiasTeste.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "PainelTeste.h"
#include "TabelasWidget.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// The catalogue window's editors while the store's disk refuses reads, as
// SQLite's own I/O-error tests do: each act is tapped once per read it
// makes, that one failing with EIO. Each tap either ends exactly as with no
// fault (the same dialogs, the same rows stored), or is refused with one
// box naming the disk and nothing stored changed; never an editor opened on
// a code, a family list or a section list that could not be read, and never
// an edit that silently does nothing. Once the disk answers, the same tap
// ends as with no fault.
class TesteCatalogoLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    // Each act a function of its own: CTest runs them side by side.
    void novoArtigo() { cadaLeituraFalhada("Novo artigo", "gestao.artigo_nao_guardado",
                                           "SELECT codigo FROM artigos|SELECT id, nome FROM familias ORDER BY"
                                           "|FROM seccoes s LEFT JOIN|INSERT INTO artigos (", ""); }
    void editarArtigo() { cadaLeituraFalhada("Editar artigo", "gestao.artigo_nao_guardado",
                                             "SELECT a.id, a.codigo|FROM seccoes s LEFT JOIN"
                                             "|UPDATE artigos SET codigo", "SELECT id, nome FROM familias ORDER BY"); }
    void editarFamilia() { cadaLeituraFalhada("Editar família", "gestao.familia_nao_guardada",
                                              "SELECT f.id, f.nome, f.cor_hex", "UPDATE familias SET nome"); }
    void editarComentario() { cadaLeituraFalhada("Editar comentário", "gestao.comentario_nao_guardado",
                                                 "SELECT id, descricao FROM comentarios",
                                                 "UPDATE comentarios SET descricao"); }
    void caixaDoDiscoCapturada_data();
    void caixaDoDiscoCapturada();

private:
    // The act tapped once per read it makes, that one failing; a refusal's
    // box says first `recusa`, the act's own sentence. The sweep fails a read
    // in each statement of `alcance` (split by "|"), and with a cache of one
    // page in those of `alcanceUmaPagina` too.
    void cadaLeituraFalhada(const QString &ato, const char *recusa, const QString &alcance,
                            const QString &alcanceUmaPagina);

    QTemporaryDir m_pasta;
    QString m_semente;
};

namespace {
using PainelTeste::filho;

const int OPERADOR = 5;
const int FAMILIAS = 60;   // ids 101..160
const int SECCOES = 40;    // ids 1..40
const int ARTIGOS = 150;   // ids and codes 1..150
const int COMENTARIOS = 30;
const int FAMILIA_ESCOLHIDA = 130;
const int SECCAO_ESCOLHIDA = 37;
const int ARTIGO_EDITADO = 77;
const int COMENTARIO_EDITADO = 20;

// Operator 5, whose role may edit the catalogue; long names, so each list
// takes several pages. Nothing
// is pending to send, so that a save shows in what is stored.
void semear(const QString &destino)
{
    BdTeste bd;
    bd.exec("BEGIN");
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code, papel, gestor_pos, super_user, usa_pos, ativo) "
            "VALUES (?, 'Caixa', '5555', 'caixa', 0, 0, 1, 1)",
            {OPERADOR});
    bd.exec("DELETE FROM papel_permissoes");
    bd.exec("INSERT INTO papel_permissoes (papel, grupo, permitido) VALUES ('caixa', 'misc_editar_artigos', 1)");
    const QString enchimento = QStringLiteral(" com molho da casa").repeated(8);
    for (int s = 1; s <= SECCOES; ++s)
        bd.exec("INSERT INTO seccoes (id, nome, ordem, ativo) VALUES (?, ?, ?, 1)",
                {s, QStringLiteral("Secção %1").arg(s) + enchimento, s});
    for (int f = 1; f <= FAMILIAS; ++f)
        bd.exec("INSERT INTO familias (id, nome, cor_hex) VALUES (?, ?, '#336699')",
                {100 + f, QStringLiteral("Família %1").arg(f, 2, 10, QLatin1Char('0')) + enchimento});
    for (int a = 1; a <= ARTIGOS; ++a)
        bd.exec("INSERT INTO artigos (id, codigo, designacao, preco1, iva, familia, seccao_id, flg_venda, unidades) "
                "VALUES (?, ?, ?, 2.5, 23, ?, ?, 1, 'un')",
                {a, QString::number(a), QStringLiteral("Artigo %1").arg(a) + enchimento + enchimento,
                 101 + a % FAMILIAS, 1 + a % SECCOES});
    for (int c = 1; c <= COMENTARIOS; ++c)
        bd.exec("INSERT INTO comentarios (id, descricao) VALUES (?, ?)", {c, QStringLiteral("Pedido %1").arg(c) + enchimento});
    for (const char *tabela : {"artigos", "familias", "comentarios", "seccoes"})
        bd.exec(QStringLiteral("UPDATE %1 SET sync_pendente = 0").arg(QLatin1String(tabela)));
    bd.exec("COMMIT");
    bd.exec("VACUUM INTO ?", {destino});
}

// What the editors could change, read on a connection of its own (a new
// row's uid, drawn at random, aside).
QString guardado(const QString &caminho)
{
    return CopiasTeste::lerEm(
               caminho,
               "SELECT (SELECT group_concat(e, ';') FROM (SELECT id || ':' || codigo || ':' || designacao || ':' "
               "|| COALESCE(familia, '-') || ':' || COALESCE(seccao_id, '-') || ':' || sync_pendente AS e FROM artigos "
               "ORDER BY id)) || '|' || (SELECT group_concat(e, ';') FROM (SELECT id || ':' || nome || ':' || cor_hex "
               "|| ':' || sync_pendente AS e FROM familias ORDER BY id)) || '|' || (SELECT group_concat(e, ';') FROM "
               "(SELECT id || ':' || descricao || ':' || sync_pendente AS e FROM comentarios ORDER BY id))")
        .toString();
}

void tocar(QWidget *botao)
{
    QVERIFY(botao);
    QVERIFY(botao->isVisible());
    QTest::mouseClick(botao, Qt::LeftButton);
}

void tocarAba(TabelasWidget &j, int aba)
{
    auto *abas = j.findChild<QTabWidget *>();
    QVERIFY(abas);
    QTest::mouseClick(abas->tabBar(), Qt::LeftButton, {}, abas->tabBar()->tabRect(aba).center());
    QCOMPARE(abas->currentIndex(), aba);
}

// Taps the row of the list whose record has this id.
void tocarLinha(TabelasWidget &j, const char *lista, int id)
{
    auto *tabela = filho<QTableWidget>(j, QString::fromLatin1(lista));
    QVERIFY(tabela);
    int linha = -1;
    for (int i = 0; i < tabela->rowCount(); ++i) {
        if (tabela->item(i, 0)->data(Qt::UserRole).toInt() == id)
            linha = i;
    }
    QVERIFY(linha >= 0);
    tabela->scrollToItem(tabela->item(linha, 0));
    QTest::mouseClick(tabela->viewport(), Qt::LeftButton, {}, tabela->visualItemRect(tabela->item(linha, 0)).center());
    QCOMPARE(tabela->currentRow(), linha);
}

void escolher(QDialog &editor, const char *lista, int id)
{
    auto *combo = filho<QComboBox>(editor, QString::fromLatin1(lista));
    if (combo)
        combo->setCurrentIndex(combo->findData(id));
}

// The act's tap on a window on screen, with the editor it opens answered:
// a new item gets a name, a family and a section; an edit is saved as it
// opened.
std::function<void()> prepararAto(TabelasWidget &j, GuiaoDialogos &guiao, const QString &qual)
{
    if (qual == "Novo artigo") {
        return [&j, &guiao] {
            guiao.seguinte([](QDialog &d) {
                auto *nome = filho<QLineEdit>(d, "campoDesignacao");
                if (nome)
                    nome->setText(QStringLiteral("Bolo do dia"));
                escolher(d, "listaFamilia", FAMILIA_ESCOLHIDA);
                escolher(d, "listaSeccao", SECCAO_ESCOLHIDA);
                return int(QDialog::Accepted);
            });
            tocar(filho<QPushButton>(j, "btnNovoArtigo"));
        };
    }
    const auto guardar = [&guiao] { guiao.seguinte([](QDialog &) { return int(QDialog::Accepted); }); };
    if (qual == "Editar artigo") {
        tocarLinha(j, "tabelaArtigos", ARTIGO_EDITADO);
        return [&j, guardar] {
            guardar();
            tocar(filho<QPushButton>(j, "btnEditarArtigo"));
        };
    }
    if (qual == "Editar família") {
        tocarAba(j, 1);
        tocarLinha(j, "tabelaFamilias", FAMILIA_ESCOLHIDA);
        return [&j, guardar] {
            guardar();
            tocar(filho<QPushButton>(j, "btnEditarFamilia"));
        };
    }
    tocarAba(j, 2);
    tocarLinha(j, "tabelaComentarios", COMENTARIO_EDITADO);
    return [&j, guardar] {
        guardar();
        tocar(filho<QPushButton>(j, "btnEditarComentario"));
    };
}

// What a tap ended in: the dialogs it opened (class, title, text) and what
// is stored.
struct Desfecho
{
    QStringList dialogos;
    QString guardado;
    bool operator==(const Desfecho &o) const { return dialogos == o.dialogos && guardado == o.guardado; }
};
} // namespace

void TesteCatalogoLeituras::initTestCase()
{
    QVERIFY(m_pasta.isValid());
    m_semente = m_pasta.filePath(QStringLiteral("semente.sqlite"));
    semear(m_semente);
    QVERIFY(QFileInfo::exists(m_semente));
}

void TesteCatalogoLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteCatalogoLeituras::init()
{
    CacheDoTerminal::aplicar();
}

void TesteCatalogoLeituras::cadaLeituraFalhada(const QString &ato, const char *recusa, const QString &alcance,
                                               const QString &alcanceUmaPagina)
{
    GuiaoDialogos guiao;
    const QString antes = guardado(m_semente);
    QVERIFY(!antes.isEmpty());
    QStringList falhadas; // the statements a read failed in

    // One window for the whole sweep, as a terminal's serves act after act.
    BdTeste bd(m_semente);
    TabelasWidget j(bd.db());
    j.atualizarPermissoes(OPERADOR);
    j.resize(1024, 700);
    j.show();

    // The tap on a fresh store put under the window, with the `k`-th read
    // failing (none when 0); with `deNovo`, tapped again once the disk
    // answers. Gives the reads the first tap made.
    const auto correr = [&](int k, Desfecho &d, Desfecho *deNovo, QString &pasta) {
        if (!bd.reporDe(m_semente))
            return 0;
        pasta = bd.pasta();
        j.atualizarTudo();
        const std::function<void()> tocarAto = prepararAto(j, guiao, ato);
        if (QTest::currentTestFailed())
            return 0;
        guiao.limpar();
        // Out of SQLite's cache, as in a store bigger than it, so the lists
        // are read from the disk.
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        bd.exec("PRAGMA shrink_memory");
        int contadas = 0;
        const auto desfecho = [&](Desfecho &f) {
            for (const GuiaoDialogos::Registo &r : guiao.registos())
                f.dialogos << r.classe + ": " + r.titulo + ": " + r.texto;
            f.guardado = guardado(bd.caminho());
            guiao.limpar();
        };
        {
            LeiturasEmSequencia leituras(bd.pasta(), k);
            tocarAto();
            contadas = leituras.contadas();
            falhadas << leituras.instrucao();
        }
        desfecho(d);
        if (deNovo) {
            tocarAto();
            desfecho(*deNovo);
        }
        return contadas;
    };

    Desfecho semFalha;
    QString pasta;
    const int leituras = correr(0, semFalha, nullptr, pasta);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY2(leituras > 0, "the tap read nothing from the disk");
    QCOMPARE(semFalha.dialogos.size(), 1);
    QVERIFY2(!semFalha.dialogos.first().startsWith("QMessageBox"), qPrintable(semFalha.dialogos.first()));
    QVERIFY(semFalha.guardado != antes);
    if (ato == "Novo artigo")
        QVERIFY2(semFalha.guardado.contains(QStringLiteral("%1:%1:Bolo do dia:%2:%3:1").arg(ARTIGOS + 1)
                                                .arg(FAMILIA_ESCOLHIDA)
                                                .arg(SECCAO_ESCOLHIDA)),
                 qPrintable(semFalha.guardado.right(200)));

    int recusas = 0;
    for (int k = 1; k <= leituras; ++k) {
        Desfecho d;
        Desfecho depois;
        correr(k, d, &depois, pasta);
        QVERIFY(!QTest::currentTestFailed());
        const QString caso = QStringLiteral("read %1 of %2: %3").arg(k).arg(leituras).arg(d.dialogos.join(" / "));
        if (d == semFalha)
            continue;
        // Refused: the editor, if it opened, saved nothing; one box says so
        // and names the disk.
        QStringList caixas;
        QStringList outros;
        for (const QString &dialogo : std::as_const(d.dialogos))
            (dialogo.startsWith("QMessageBox") ? caixas : outros) << dialogo;
        const QString inicio = t(recusa, {{"erro", "\x01"}}).section('\x01', 0, 0) + inicioDaFalhaDoDisco(pasta);
        QVERIFY2(caixas.size() == 1 && caixas.first().section(QStringLiteral(": "), 2).startsWith(inicio),
                 qPrintable(caso));
        QVERIFY2(outros.isEmpty() || outros == semFalha.dialogos, qPrintable(caso));
        QVERIFY2(d.guardado == antes, qPrintable(caso));
        ++recusas;
        // The disk answers again: the same tap ends as with no fault.
        QVERIFY2(depois == semFalha,
                 qPrintable(QStringLiteral("after read %1: %2").arg(k).arg(depois.dialogos.join(" / "))));
    }
    QVERIFY(recusas > 0);
    QString esperadas = alcance;
    if (CacheDoTerminal::umaPagina() && !alcanceUmaPagina.isEmpty())
        esperadas += QLatin1Char('|') + alcanceUmaPagina;
    exigirAlcance(falhadas, esperadas.split(QLatin1Char('|')));
}

void TesteCatalogoLeituras::caixaDoDiscoCapturada_data()
{
    QTest::addColumn<QString>("idioma");
    QTest::newRow("en") << "en";
    QTest::newRow("nl") << "nl";
}

// The box of a family's edit refused while the disk fails, over the window
// at 1024x768, with the store in a data folder of a long path: saved to the
// screenshot folder. Its last read that fails before the editor opens is
// the families' list.
void TesteCatalogoLeituras::caixaDoDiscoCapturada()
{
    QFETCH(QString, idioma);
    const QString capturas = qEnvironmentVariable("VELMORANTE_CAPTURAS");
    if (capturas.isEmpty())
        QSKIP("VELMORANTE_CAPTURAS is not set");
    QTemporaryDir raiz;
    const QString pasta = raiz.filePath(
        "Restaurante Marisqueira do Largo da Fonte Velha/dados do terminal da sala principal junto ao balcao/loja");
    QVERIFY(QDir().mkpath(pasta));
    QImage captura;
    for (int k = 1;; ++k) {
        QFile::remove(pasta + "/loja.sqlite");
        QVERIFY(QFile::copy(m_semente, pasta + "/loja.sqlite"));
        DatabaseManager db;
        QVERIFY(db.conectarSqlite(pasta + "/loja.sqlite"));
        I18n::definirIdiomaGlobal(&db, idioma);
        GuiaoDialogos guiao;
        TabelasWidget j(&db);
        j.atualizarPermissoes(OPERADOR);
        j.resize(1024, 768);
        j.show();
        const std::function<void()> tocarAto = prepararAto(j, guiao, "Editar família");
        QVERIFY(!QTest::currentTestFailed());
        guiao.limpar();
        bool editor = false;
        bool cabe = true;
        QImage vista;
        guiao.seguinte([&](QDialog &d) {
            if (!qobject_cast<QMessageBox *>(&d)) {
                editor = true;
                return int(QDialog::Rejected);
            }
            d.show();
            QCoreApplication::processEvents();
            cabe = d.width() <= j.width() && d.height() <= j.height();
            vista = j.grab().toImage();
            QPainter pintor(&vista);
            pintor.drawPixmap((j.width() - d.width()) / 2, (j.height() - d.height()) / 2, d.grab());
            return int(QDialog::Rejected);
        });
        QSqlQuery(db.ligacao()).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        QSqlQuery(db.ligacao()).exec("PRAGMA shrink_memory");
        {
            LeiturasEmSequencia leituras(pasta, k);
            tocarAto();
        }
        QVERIFY2(cabe, "the box is larger than the screen");
        if (editor)
            break;
        if (!vista.isNull())
            captura = vista;
    }
    QVERIFY(!captura.isNull());
    QVERIFY(captura.save(QDir(capturas).filePath(QStringLiteral("catalogo_disco_1024x768_%1.png").arg(idioma))));
}

QTEST_MAIN_EM_PARTES(TesteCatalogoLeituras)
#include "tst_CatalogoLeituras.moc"
