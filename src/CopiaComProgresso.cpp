#include "CopiaComProgresso.h"

#include "DatabaseManager.h"
#include "GestaoWidget.h"
#include "I18n.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

namespace {
// A copy over before this shows no dialog at all.
const int MOSTRAR_APOS_MS = 300;

const QString ESTILO_PROGRESSO = QStringLiteral(
    "QProgressBar { background: #1f2937; border: 1px solid #374151; border-radius: 6px; color: #f3f4f6;"
    " text-align: center; min-height: 24px; font-size: 13px; }"
    "QProgressBar::chunk { background: #b45309; border-radius: 5px; }"
    "QLabel { font-size: 14px; padding: 8px 0; }");
// The management window's ordinary button, finger-sized already: wider, and in
// the dialog's text size.
const QString ESTILO_CANCELAR =
    QStringLiteral("QPushButton { padding-left: 24px; padding-right: 24px; font-size: 14px; }");
} // namespace

CopiaComProgresso::CopiaComProgresso(QWidget *pai, const DatabaseManager *db)
    : m_pai(pai), m_caminhoBd(db->caminhoFicheiroDb())
{
}

CopiaComProgresso::~CopiaComProgresso() = default;

bool CopiaComProgresso::backupAutomatico(QWidget *pai, DatabaseManager *db, QString &caminho, QString &erro)
{
    CopiaComProgresso progresso(pai, db);
    return db->fazerBackupAntesDeTrocarLoja(caminho, erro, progresso.executor());
}

bool CopiaComProgresso::backupManual(QWidget *pai, DatabaseManager *db, const QString &nome, QString &caminho,
                                     QString &erro)
{
    CopiaComProgresso progresso(pai, db);
    return db->fazerBackupManual(nome, caminho, erro, progresso.executor());
}

bool CopiaComProgresso::reporBackup(QWidget *pai, DatabaseManager *db, const QString &caminho, QString &erro)
{
    CopiaComProgresso progresso(pai, db);
    return db->reporBackup(caminho, erro, progresso.executor());
}

ExecutorCopia CopiaComProgresso::executor()
{
    return [this](CopiaBaseDados &copia) { return executar(copia); };
}

// One dialog for every copy of the operation (a restore makes two).
QProgressDialog &CopiaComProgresso::dialogo()
{
    if (m_dialogo)
        return *m_dialogo;
    m_dialogo = std::make_unique<QProgressDialog>(m_pai);
    QProgressDialog &d = *m_dialogo;
    d.setObjectName(QStringLiteral("dlgProgressoCopia"));
    d.setWindowTitle(t(QStringLiteral("gestao.copia_progresso_titulo")));
    d.setWindowModality(Qt::ApplicationModal);
    d.setStyleSheet(GestaoWidget::CSS_DIALOG_FORM + ESTILO_PROGRESSO);
    d.setMinimumWidth(460);
    d.setRange(0, 100);
    d.setMinimumDuration(MOSTRAR_APOS_MS);
    // It stays up while the full copy is checked, and until the last copy ends.
    d.setAutoReset(false);
    d.setAutoClose(false);
    auto *cancelar = new QPushButton(t(QStringLiteral("app.cancelar")));
    cancelar->setObjectName(QStringLiteral("btnCancelarCopia"));
    cancelar->setStyleSheet(GestaoWidget::CSS_BTN + ESTILO_CANCELAR);
    d.setCancelButton(cancelar);
    return d;
}

// The worker reports by callback; its reports reach the dialog as queued
// calls, and a Cancel reaches the worker through the copy's own flag.
CopiaBaseDados::Resultado CopiaComProgresso::executar(CopiaBaseDados &copia)
{
    QProgressDialog &d = dialogo();
    const QString copiar = t(copia.origem() == m_caminhoBd ? QStringLiteral("gestao.copia_progresso_backup")
                                                          : QStringLiteral("gestao.copia_progresso_repor"));
    const QString verificar = t(QStringLiteral("gestao.copia_progresso_verificar"));
    d.setLabelText(copiar);
    d.setValue(0);
    QProgressDialog *alvo = &d;
    copia.definirProgresso([alvo, copiar, verificar](CopiaBaseDados::Fase fase, int porCento) {
        QMetaObject::invokeMethod(
            alvo,
            [alvo, porCento, texto = fase == CopiaBaseDados::Fase::Copiar ? copiar : verificar] {
                if (alvo->wasCanceled())
                    return;
                alvo->setLabelText(texto);
                alvo->setValue(porCento);
            },
            Qt::QueuedConnection);
    });
    const QMetaObject::Connection cancelamento =
        QObject::connect(&d, &QProgressDialog::canceled, [&copia] { copia.cancelar(); });
    // A Cancel between two copies of one operation stops the next one too.
    if (d.wasCanceled())
        copia.cancelar();

    CopiaBaseDados::Resultado resultado = CopiaBaseDados::Resultado::PorFazer;
    std::unique_ptr<QThread> fio(QThread::create([&copia, &resultado] { resultado = copia.executar(); }));
    QEventLoop espera;
    QObject::connect(fio.get(), &QThread::finished, &espera, &QEventLoop::quit);
    fio->start();
    espera.exec();
    fio->wait();

    QObject::disconnect(cancelamento);
    copia.definirProgresso({});
    return resultado;
}
