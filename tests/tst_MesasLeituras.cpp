#include "BdTeste.h"
#include "CacheDoTerminal.h"
#include "GuiaoDialogos.h"
#include "I18n.h"
#include "LeiturasEmSequencia.h"
#include "MainWindow.h"
#include "MesasWidget.h"
#include "PainelTeste.h"
#include "PassosFalhados.h"
#include "RotuloQuebrado.h"
#include "TileMesa.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>

// The table map while the store's disk refuses reads, as SQLite's own
// I/O-error tests do: the map is opened, or refreshed by a tap, once per
// read it makes, that one failing (at the file, from that read on, or at a
// step of the statement). Each run shows the whole map as with no fault, or,
// in the map's place, a notice naming the disk with no tab and no table
// from the failed read; once the disk answers, the notice's button brings
// the whole map back.
class TesteMesasLeituras : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cadaLeituraFalhada_data();
    void cadaLeituraFalhada();
    void avisoNoEcra_data();
    void avisoNoEcra();
};

namespace {
const int ZONAS = 3;
const int MESAS_POR_ZONA = 12;
const int MESAS = ZONAS * MESAS_POR_ZONA;

// Three zones of twelve tables, every third one with an account whose items
// fill most of a page: the map's statement reads many pages, a row past the
// first among them.
QString semente()
{
    return BdTeste::semente(QStringLiteral("salaEmPaginas"), [](BdTeste &bd) {
        bd.exec("DELETE FROM contas_abertas");
        bd.exec("DELETE FROM mesas");
        bd.exec("DELETE FROM zonas");
        bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (50, 'Marta', '5050')");
        bd.exec("INSERT INTO zonas (id, nome) VALUES (1, 'Salão'), (2, 'Esplanada'), (3, 'Terraço')");
        for (int i = 1; i <= MESAS; ++i) {
            const int zona = (i - 1) / MESAS_POR_ZONA + 1;
            bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem) VALUES (?, ?, 4, ?, ?)",
                    {i, QStringLiteral("Mesa %1").arg(i), zona, i});
            if (i % 3 == 0)
                bd.exec("INSERT INTO contas_abertas (mesa_id, operador_id, itens, total, atualizado_em) "
                        "VALUES (?, 50, '[' || quote(hex(zeroblob(1500))) || ']', ?, '2026-03-14 12:00:00')",
                        {i, 2.5 * i});
        }
    });
}

QPushButton *botaoComTexto(QWidget &w, const QString &texto)
{
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->text() == texto)
            return b;
    }
    return nullptr;
}

// What the waiter sees of the map: the tabs' titles and the tables' tiles
// on screen, or the notice in their place.
struct Visto {
    QStringList abas;
    QStringList mesas;
    QString aviso;

    bool operator==(const Visto &o) const { return abas == o.abas && mesas == o.mesas && aviso == o.aviso; }
    QByteArray descrito() const
    {
        return (abas.join(QLatin1Char('|')) + QStringLiteral(" / ") + QString::number(mesas.size())
                + QStringLiteral(" tables / ") + aviso)
            .toUtf8();
    }
};

Visto ver(MesasWidget &mapa)
{
    Visto v;
    auto *abas = mapa.findChild<QTabWidget *>();
    if (abas && abas->isVisible()) {
        for (int i = 0; i < abas->count(); ++i)
            v.abas << abas->tabText(i);
    }
    for (TileMesa *tile : mapa.findChildren<TileMesa *>()) {
        if (tile->isVisible())
            v.mesas << tile->text();
    }
    auto *aviso = mapa.findChild<RotuloQuebrado *>(QStringLiteral("lblAvisoMesas"));
    if (aviso && aviso->isVisible())
        v.aviso = aviso->textoInteiro();
    return v;
}

// The notice's button, when it is on screen.
QPushButton *botaoLerDeNovo(MesasWidget &mapa)
{
    auto *b = mapa.findChild<QPushButton *>(QStringLiteral("btnLerMesas"));
    return b && b->isVisible() ? b : nullptr;
}

// A window as the terminal's, the map in it once `abrir` runs.
struct Sala {
    explicit Sala(const QString &semente)
        : bd(semente)
    {
        janela.setStyleSheet(MainWindow::estiloGlobal());
        auto *layout = new QVBoxLayout(&janela);
        layout->setContentsMargins(0, 0, 0, 0);
        janela.resize(1024, 768);
        janela.show();
    }
    // The map built into the window and laid out at its size, which reads
    // the tables again for its columns.
    void abrir()
    {
        mapa = new MesasWidget(bd.db(), &janela);
        janela.layout()->addWidget(mapa);
        QCoreApplication::processEvents();
    }
    bool tocar(QPushButton *b)
    {
        if (!b)
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
        return true;
    }

    BdTeste bd;
    GuiaoDialogos guiao;
    QWidget janela;
    MesasWidget *mapa = nullptr;
};

// One fault of a run: at the `n`-th read of the store's files (with `emDiante`
// every later one too), or at the `n`-th step of a statement that reads.
class Falha
{
public:
    Falha(const QString &tipo, BdTeste &bd, int n)
    {
        if (tipo == QLatin1String("passo")) {
            m_passos.emplace(n);
            return;
        }
        // Every page the act needs is read from the disk.
        bd.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        bd.exec("PRAGMA shrink_memory");
        m_leituras = std::make_unique<LeiturasEmSequencia>(bd.pasta(), n, tipo == QLatin1String("disco"));
    }
    int contadas() const { return m_passos ? m_passos->contados() : m_leituras->contadas(); }
    QString falhada() const { return m_passos ? m_passos->falhada() : m_leituras->instrucao(); }

private:
    std::optional<PassosFalhados> m_passos;
    std::unique_ptr<LeiturasEmSequencia> m_leituras;
};

const QString INSTRUCAO_DO_MAPA = QStringLiteral("LEFT JOIN contas_abertas c ON c.mesa_id = m.id");
} // namespace

void TesteMesasLeituras::initTestCase_data()
{
    CacheDoTerminal::casos();
}

void TesteMesasLeituras::init()
{
    CacheDoTerminal::aplicar();
    I18n::init(nullptr);
}

void TesteMesasLeituras::cadaLeituraFalhada_data()
{
    QTest::addColumn<bool>("mapaAntes"); // a whole map on screen before the act
    QTest::addColumn<QString>("tipo");   // "leitura", "disco" or "passo"
    // Opening reads the tables twice, at construction and again for the
    // columns of its width: a read of the file that failed in the first is
    // answered from SQLite's cache in the second, so it is the disk failing
    // from then on that leaves the first map unread.
    QTest::newRow("opened, the disk fails from that read on") << false << "disco";
    QTest::newRow("opened, one step of a read fails") << false << "passo";
    QTest::newRow("refreshed by a tap, one read fails") << true << "leitura";
    QTest::newRow("refreshed by a tap, the disk fails from that read on") << true << "disco";
    QTest::newRow("refreshed by a tap, one step of a read fails") << true << "passo";
}

void TesteMesasLeituras::cadaLeituraFalhada()
{
    QFETCH(bool, mapaAntes);
    QFETCH(QString, tipo);
    const QString base = semente();
    Visto semFalha;
    QStringList falhadas;
    int avisos = 0;
    int passosDoMapa = 0; // runs whose fault fell on a step of the map's statement
    for (int n = 0;; ++n) {
        Sala s(base);
        if (mapaAntes)
            s.abrir();
        int contadas = 0;
        QString falhada;
        Visto visto;
        std::optional<Visto> aindaSemDisco; // the notice's button touched while the disk still fails
        {
            const Falha falha(tipo, s.bd, n);
            if (mapaAntes)
                QVERIFY(s.tocar(botaoComTexto(*s.mapa, t(QStringLiteral("mesas.atualizar")))));
            else
                s.abrir();
            visto = ver(*s.mapa);
            contadas = falha.contadas();
            falhada = falha.falhada();
            if (tipo == QLatin1String("disco") && s.tocar(botaoLerDeNovo(*s.mapa)))
                aindaSemDisco = ver(*s.mapa);
        }
        const QByteArray caso = QByteArray::number(n) + " of " + QByteArray::number(contadas) + " ("
                                + falhada.left(80).toUtf8() + "): " + visto.descrito()
                                + "\n  without fault: " + semFalha.descrito();
        QVERIFY2(s.guiao.quantos() == 0, qPrintable(caso + "\n" + GuiaoDialogos::descrever(s.guiao.registos())));
        if (n == 0) {
            QVERIFY2(contadas > 0 && visto.mesas.size() == MESAS && visto.abas.size() == ZONAS + 1
                         && visto.aviso.isEmpty(),
                     caso.constData());
            semFalha = visto;
            continue;
        }
        if (contadas < n)
            break; // no read left to fail
        falhadas << falhada;
        if (tipo == QLatin1String("passo") && falhada.contains(INSTRUCAO_DO_MAPA))
            ++passosDoMapa;
        if (visto == semFalha)
            continue;
        // Refused: the notice alone, naming the disk; no tab and no table,
        // neither from the failed read nor from the map before it.
        ++avisos;
        const QString inicio = t(QStringLiteral("mesas.erro_leitura"), {{QStringLiteral("erro"), QString()}})
                               + inicioDaFalhaDoDisco(s.bd.pasta());
        QVERIFY2(visto.aviso.startsWith(inicio), caso.constData());
        QVERIFY2(visto.abas.isEmpty() && visto.mesas.isEmpty(), caso.constData());
        QVERIFY2(!aindaSemDisco || (aindaSemDisco->aviso.startsWith(inicio) && aindaSemDisco->abas.isEmpty()
                                    && aindaSemDisco->mesas.isEmpty()),
                 qPrintable(caso + "\n  touched again: " + (aindaSemDisco ? aindaSemDisco->descrito() : QByteArray())));
        // The counter's button stays: it does not come from the read.
        QPushButton *balcao = botaoComTexto(*s.mapa, t(QStringLiteral("nav.balcao")));
        QVERIFY2(balcao && balcao->isVisible(), caso.constData());
        // The disk answers: the notice's button brings the whole map back.
        QPushButton *lerDeNovo = botaoLerDeNovo(*s.mapa);
        QVERIFY2(s.tocar(lerDeNovo), caso.constData());
        const Visto relido = ver(*s.mapa);
        QVERIFY2(relido == semFalha, qPrintable(caso + "\n  read again: " + relido.descrito()));
        QVERIFY2(s.guiao.quantos() == 0, caso.constData());
    }
    QVERIFY(avisos > 0);
    exigirAlcance(falhadas, {INSTRUCAO_DO_MAPA});
    // A step per row of the map's statement, and the one that ends it.
    if (tipo == QLatin1String("passo"))
        QVERIFY2(passosDoMapa >= MESAS + 1, qPrintable(QString::number(passosDoMapa)));
}

void TesteMesasLeituras::avisoNoEcra_data()
{
    PainelTeste::casosDeCaptura();
}

// The notice of a map whose read failed, on a store in a folder with a long
// path, as a shop sees it: the disk's whole sentence on screen, none of it
// cut, and its button's text whole, inside the map's place; the header and
// the bottom bar keep their places.
void TesteMesasLeituras::avisoNoEcra()
{
    QFETCH(QSize, tamanho);
    QFETCH(QString, lingua);
    const QString nome = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(
        QStringLiteral("dados-da-loja-velmorante-restaurante-esplanada-do-rio-terminal-da-sala-principal-posto-1"));
    Sala s(semente());
    QCoreApplication::setApplicationName(nome);
    I18n::definirIdiomaGlobal(s.bd.db(), lingua);
    const auto emPortugues = qScopeGuard([&s] { I18n::definirIdiomaGlobal(s.bd.db(), QStringLiteral("pt")); });
    s.janela.resize(tamanho);
    s.abrir();
    s.mapa->retraduzir();
    QVERIFY(QTest::qWaitForWindowExposed(&s.janela));
    {
        const Falha disco(QStringLiteral("disco"), s.bd, 1);
        QVERIFY(s.tocar(botaoComTexto(*s.mapa, t(QStringLiteral("mesas.atualizar")))));
    }
    auto *aviso = s.mapa->findChild<RotuloQuebrado *>(QStringLiteral("lblAvisoMesas"));
    QPushButton *lerDeNovo = botaoLerDeNovo(*s.mapa);
    auto *caixa = s.mapa->findChild<QWidget *>(QStringLiteral("avisoMesas"));
    auto *lugar = s.mapa->findChild<QStackedWidget *>();
    QVERIFY(aviso && aviso->isVisible() && lerDeNovo && caixa && lugar);
    QVERIFY2(aviso->textoInteiro().contains(s.bd.pasta()), qPrintable(aviso->textoInteiro()));
    static const QRegularExpression brancos(QStringLiteral("\\s"));
    QCOMPARE(aviso->text().remove(brancos), aviso->textoInteiro().remove(brancos)); // every line shown, none cut
    const QRect noLugar(QPoint(0, 0), lugar->size());
    for (QWidget *parte : {caixa, static_cast<QWidget *>(aviso), static_cast<QWidget *>(lerDeNovo)})
        QVERIFY2(noLugar.contains(QRect(parte->mapTo(lugar, QPoint(0, 0)), parte->size())),
                 parte->objectName().toUtf8());
    QVERIFY(lerDeNovo->fontMetrics().horizontalAdvance(lerDeNovo->text())
            <= lerDeNovo->contentsRect().width() - 2 * 12);
    for (const char *chave :
         {"mesas.titulo", "mesas.atualizar", "nav.balcao", "nav.caixa", "nav.gestao", "nav.mesas"}) {
        QWidget *w = nullptr;
        for (QWidget *filho : s.mapa->findChildren<QWidget *>()) {
            const QString texto = filho->property("text").toString();
            if (filho->isVisible() && texto == t(chave))
                w = filho;
        }
        QVERIFY2(w && s.janela.rect().contains(QRect(w->mapTo(&s.janela, QPoint(0, 0)), w->size())), chave);
    }
    PainelTeste::capturar(s.janela,
                          QStringLiteral("mesas_disco_%1").arg(PainelTeste::sufixoDeCaptura(tamanho, lingua)));

    QVERIFY(s.tocar(lerDeNovo));
    QVERIFY(!aviso->isVisible());
    QCOMPARE(ver(*s.mapa).mesas.size(), MESAS);
}

QTEST_MAIN(TesteMesasLeituras)
#include "tst_MesasLeituras.moc"
