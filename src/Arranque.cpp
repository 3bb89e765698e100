#include "Arranque.h"

#include "AppFiscal.h"
#include "CopiaBaseDados.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "FalhaSqlite.h"
#include "I18n.h"
#include "MainWindow.h"
#include "OperacoesFicheiro.h"
#include "SetupWizardDialog.h"
#include "TrincoPastaDados.h"

#include <QApplication>
#include <QDebug>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cerrno>
#include <memory>

namespace {
QString pastaAcimaDoExecutavel()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// Leaves nothing committed behind in the old "-wal" before the files move.
void checkpointAntiga(const QString &antiga)
{
    const QString nome = QStringLiteral("pos_migracao_antiga");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(antiga);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
}

// Also to the log, which support reads when nobody saw the box.
void falhaCritica(const QString &texto)
{
    qWarning().noquote() << QStringLiteral("Arranque recusado: %1").arg(texto);
    Dialogos::erroCritico(nullptr, QStringLiteral("Erro de ligação"), texto);
}

void falhaAbrirBase(const QString &caminho, const QString &erro)
{
    falhaCritica(QStringLiteral("Não foi possível abrir a base de dados local.\n\nFicheiro tentado: %1\n\nErro: %2")
                     .arg(caminho, erro));
}

// Why the data folder cannot be held, as the operator reads it: a folder the
// system made read-only (how a failing disk usually shows itself) is that
// disk's failure, as a full or failing one is, with what to do.
QString motivoDoDisco(const QString &motivo, const QString &pasta)
{
    if (motivo.contains(qt_error_string(EROFS)))
        return t(QStringLiteral("erro.disco_falhou"), {{QStringLiteral("pasta"), pasta}, {QStringLiteral("erro"), motivo}});
    return FalhaSqlite::motivoExplicado(motivo, pasta);
}

// A "-wal" or "-shm" with no main file beside it belongs to another store:
// opened with the moved store it would be replayed into it. It is kept under a
// new name, never deleted.
bool porDeParteCompanheiro(const QString &caminho)
{
    if (!QFileInfo::exists(caminho))
        return true;
    const QString base = caminho + QStringLiteral(".orfao-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString destino = base;
    for (int n = 2; QFileInfo::exists(destino); ++n)
        destino = base + QLatin1Char('-') + QString::number(n);
    QString erro;
    if (OperacoesFicheiro::renomearDuravel(caminho, destino, false, erro)) {
        qWarning().noquote() << QStringLiteral("DB: %1 sem o ficheiro principal, posto de parte como %2.").arg(caminho, destino);
        return true;
    }
    qWarning().noquote() << QStringLiteral("DB: falha ao pôr de parte %1 (%2) — a verificar manualmente.").arg(caminho, erro);
    return false;
}

bool moverCompanheiro(const QString &origem, const QString &destino)
{
    QString erro;
    if (!QFileInfo::exists(origem) || OperacoesFicheiro::renomearDuravel(origem, destino, false, erro))
        return true;
    qWarning().noquote() << QStringLiteral("DB: falha ao mover %1 para %2 (%3) — a verificar manualmente.")
                                .arg(origem, destino, erro);
    return false;
}

// What a copy killed half-way leaves behind: files that match `filtro` in
// `pasta`, and with `subpastas` in every folder below it, never listed and
// never read again.
void removerRestos(const QString &pasta, const QString &filtro,
                   QDirIterator::IteratorFlags subpastas = QDirIterator::NoIteratorFlags)
{
    QDirIterator it(pasta, {filtro}, QDir::Files | QDir::Hidden | QDir::System, subpastas);
    while (it.hasNext()) {
        const QString resto = it.next();
        if (QFile::remove(resto))
            qWarning().noquote() << QStringLiteral("DB: removida cópia incompleta %1.").arg(resto);
    }
}

// A restore of an earlier version kept the store it replaced as a second name
// of its file, an automatic backup's, before it swapped: stopped in between,
// it left a "backup" that is the store itself, which every later write would
// change. Every other automatic backup stays.
void removerSegundosNomes(const QString &caminhoBd)
{
    const QFileInfo bd(caminhoBd);
    QDir dir(bd.absolutePath());
    for (const QString &nome : dir.entryList({bd.fileName() + QStringLiteral(".bak_*")}, QDir::Files | QDir::Hidden)) {
        if (OperacoesFicheiro::mesmoFicheiro(dir.filePath(nome), caminhoBd) && dir.remove(nome))
            qWarning().noquote() << QStringLiteral("DB: removido %1, outro nome da base de dados de uma reposição interrompida.")
                                        .arg(dir.filePath(nome));
    }
}
}

QString pos_pastaDados()
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    const QString base = appImage.isEmpty() ? pastaAcimaDoExecutavel()
                                            : QFileInfo(appImage).absolutePath();
    const QString pasta = base + QStringLiteral("/data");
    if (QFileInfo::exists(pasta))
        return pasta;
    QString erro;
    if (OperacoesFicheiro::criarPasta(pasta, erro))
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    else
        qWarning().noquote() << QStringLiteral("DB: pasta de dados %1 não criada de forma segura: %2").arg(pasta, erro);
    return pasta;
}

void Arranque::identificarAplicacao(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Velmorante POS"));
    app.setApplicationVersion(QStringLiteral("1.0"));
    app.setOrganizationName(QStringLiteral("Velmorante"));
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/logo.png")));
}

QString Arranque::caminhoBaseDados()
{
    return pos_pastaDados() + QStringLiteral("/loja.sqlite");
}

QString Arranque::caminhoBaseDadosAntiga()
{
    return pastaAcimaDoExecutavel() + QStringLiteral("/loja.sqlite");
}

bool Arranque::moverBaseDadosAntiga(const QString &antiga, const QString &nova)
{
    if (QFileInfo::exists(nova) || !QFileInfo::exists(antiga))
        return true;
    const QString wal = QStringLiteral("-wal");
    const QString shm = QStringLiteral("-shm");
    if (!porDeParteCompanheiro(nova + wal) || !porDeParteCompanheiro(nova + shm))
        return false;
    checkpointAntiga(antiga);
    QString erro;
    const bool movida = OperacoesFicheiro::renomearDuravel(antiga, nova, false, erro);
    const QString pasta = QFileInfo(nova).absolutePath();
    if (!movida) {
        qInfo().noquote() << QStringLiteral("DB: falha ao mover loja.sqlite para %1 — a verificar manualmente.").arg(pasta);
        if (!erro.isEmpty())
            qWarning().noquote() << QStringLiteral("DB: %1").arg(erro);
        return false;
    }
    // Companions follow the main file, never precede it.
    if (!moverCompanheiro(antiga + wal, nova + wal) || !moverCompanheiro(antiga + shm, nova + shm))
        return false;
    qInfo().noquote() << QStringLiteral("DB: loja.sqlite movido para %1 (deploy reorganizado).").arg(pasta);
    return true;
}

void Arranque::removerCopiasIncompletas(const QString &caminhoBd)
{
    const QFileInfo bd(caminhoBd);
    const QString parcial = QLatin1Char('*') + CopiaBaseDados::SUFIXO_PARCIAL + QLatin1Char('*');
    // Each restore copy is a copy of a backup that still exists.
    removerRestos(bd.absolutePath(), bd.fileName() + QStringLiteral(".repor_*"));
    removerRestos(bd.absolutePath(), bd.fileName() + QStringLiteral(".bak_") + parcial);
    removerRestos(bd.absolutePath() + QStringLiteral("/backups"), parcial);
    // An item image being written when the program was killed, in whatever
    // folder of the images its name puts it; no row names it, and its partial
    // name would stop the next download of it.
    removerRestos(bd.absolutePath() + QStringLiteral("/images"), QLatin1Char('*') + CopiaBaseDados::SUFIXO_PARCIAL,
                  QDirIterator::Subdirectories);
    removerSegundosNomes(caminhoBd);
}

bool Arranque::bloquearPastaDados(TrincoPastaDados &trinco)
{
    const QString pasta = trinco.pasta();
    QString erro;
    switch (trinco.tomar(erro)) {
    case TrincoPastaDados::Resultado::Tomado:
        return true;
    case TrincoPastaDados::Resultado::OutroPrograma:
        falhaCritica(QStringLiteral("O programa já está aberto com a pasta de dados %1.\n\n"
                                    "Dois programas na mesma pasta emitiriam documentos em duplicado: "
                                    "usa o que já está aberto.").arg(pasta));
        return false;
    case TrincoPastaDados::Resultado::TrincoInutil:
        falhaCritica(erro);
        return false;
    case TrincoPastaDados::Resultado::Falhou:
        break;
    }
    falhaAbrirBase(pasta + QStringLiteral("/loja.sqlite"), motivoDoDisco(erro, pasta));
    return false;
}

QString Arranque::caminhoTrinco()
{
    return pos_pastaDados() + QStringLiteral("/loja.lock");
}

bool Arranque::abrirBaseDados(DatabaseManager &db)
{
    const QString caminho = caminhoBaseDados();
    const QString antiga = caminhoBaseDadosAntiga();
    if (!moverBaseDadosAntiga(antiga, caminho)) {
        // Starting on a new empty database would restart the invoice numbers.
        falhaCritica(QStringLiteral("Não foi possível mover a base de dados antiga para a pasta de dados.\n\n"
                                    "Origem: %1\n\nDestino: %2").arg(antiga, caminho));
        return false;
    }
    removerCopiasIncompletas(caminho);
    if (db.conectarSqlite(caminho))
        return true;
    falhaAbrirBase(caminho, db.ultimoErro());
    return false;
}

int Arranque::arrancar(QApplication &app)
{
    TrincoPastaDados trinco(caminhoTrinco()); // held until the program ends
    if (!bloquearPastaDados(trinco))
        return 1;
    auto *db = new DatabaseManager;
    if (!abrirBaseDados(*db)) {
        delete db;
        return 1;
    }
    return executar(app, db);
}

bool Arranque::carregarConfiguracao(DatabaseManager &db, QString &erro)
{
    return AppFiscal::init(&db, erro) && I18n::init(&db, QStringLiteral("pt"), erro);
}

bool Arranque::assistentePendente(DatabaseManager &db, bool &pendente, QString &erro)
{
    QString marca;
    if (!db.configStr(QStringLiteral("setup_concluido"), QStringLiteral("0"), marca, erro))
        return false;
    pendente = marca != QLatin1String("1");
    return true;
}

bool Arranque::oferecerAssistente(DatabaseManager *db, QString &erro)
{
    bool pendente = false;
    if (!assistentePendente(*db, pendente, erro))
        return false;
    if (!pendente)
        return true;
    SetupWizardDialog assistente(db, nullptr);
    if (Dialogos::executar(assistente) != QDialog::Accepted)
        return true;
    return carregarConfiguracao(*db, erro);
}

bool Arranque::lerConfiguracaoInicial(DatabaseManager *db, QString &erro)
{
    return carregarConfiguracao(*db, erro) && oferecerAssistente(db, erro);
}

int Arranque::executar(QApplication &app, DatabaseManager *db)
{
    QString erro;
    if (!lerConfiguracaoInicial(db, erro)) {
        // A default module or language, or the wizard on a store in use,
        // would sell under rules the shop never chose.
        qWarning().noquote() << QStringLiteral("Arranque recusado: %1").arg(erro);
        Dialogos::erroCritico(nullptr, t(QStringLiteral("arranque.config_ilegivel_titulo")),
                              t(QStringLiteral("arranque.config_ilegivel"), {{QStringLiteral("erro"), erro}}));
        db->desligar();
        delete db;
        return 1;
    }
    auto janela = std::make_unique<MainWindow>(db);
    // Without a window manager a full-screen request alone leaves the
    // window at its natural size.
    if (const QScreen *ecra = QGuiApplication::primaryScreen())
        janela->setGeometry(ecra->geometry());
    janela->showFullScreen();
    const int codigo = app.exec();
    db->desligar();
    delete db; // before the screens, which must not touch it while they are destroyed
    janela.reset();
    return codigo;
}
