#pragma once

#include "RegistosSala.h"

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QMainWindow>

class CaixaDialog;
class ComandaWidget;
class DatabaseManager;
class GestaoWidget;
class LoginWidget;
class MesasWidget;
class PagamentoWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class RotuloEncurtado;
class TabelasWidget;
class WebSyncClient;

// The terminal's one top-level window: the header above a stack of six
// screens. Screens only emit signals; every switch of screen happens here.
// Each screen but the login is built when first shown, so the login paints
// at once; until then its place in the stack holds an empty widget. The
// order screen is made as soon as the table map has been painted after a
// login, so the first table opened does not wait for it either.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum Ecra { EcraLogin = 0, EcraMesas, EcraComanda, EcraPagamento, EcraGestao, EcraTabelas };

    explicit MainWindow(DatabaseManager *db, QWidget *parent = nullptr);

    // The style sheet the window sets on itself, which every screen and
    // dialog parented to it inherits.
    static QString estiloGlobal();

public slots:
    void onLoginSucesso(int operador_id, const QString &operador_nome);
    void abrirComanda(int mesa_id, const QString &mesa_nome);
    void voltarMesas();
    void irParaPagamento(int conta_id, const QList<ItemComanda> &itens, double total, const QList<int> &consulta_ids);
    void pagamentoConcluido();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private slots:
    void atualizarRelogio();
    void atualizarBotaoSync();
    void executarSyncPeriodico();
    void sincronizarManualmente();
    void verificarHistoricoPendenteSilencioso();
    void atualizarNomeLojaHeader(const QString &nome);
    void sairSemConfirmar();

private:
    QWidget *setupGlobalHeader();
    void configurarEstilo();
    MesasWidget *ecraMesas();
    ComandaWidget *ecraComanda();
    void prepararComanda();
    PagamentoWidget *ecraPagamento();
    GestaoWidget *ecraGestao();
    TabelasWidget *ecraTabelas();
    void colocarEcra(Ecra indice, QWidget *ecra);
    void mostrar(Ecra indice);
    void configurarSync();
    void verificarCaixaDia();
    void retraduzirSessao();
    bool confirmarSaidaApp();
    void abrirCaixa();
    void sairOuTerminarSessao();
    void mostrarResultadoSync(bool ok, const QString &mensagem);
    void executarSync();

    DatabaseManager *db;
    QStackedWidget *stack = nullptr;
    LoginWidget *loginWidget = nullptr;
    MesasWidget *mesasWidget = nullptr;
    ComandaWidget *comandaWidget = nullptr;
    PagamentoWidget *pagamentoWidget = nullptr;
    GestaoWidget *gestaoWidget = nullptr;
    TabelasWidget *tabelasWidget = nullptr;
    QLabel *lblRelogio = nullptr;
    RotuloEncurtado *lblNomeLoja = nullptr;
    QTimer *timerRelogio = nullptr;
    QPushButton *btnSair = nullptr;
    WebSyncClient *syncClient = nullptr;
    QTimer *timerSync = nullptr;
    RotuloEncurtado *lblSyncStatus = nullptr;
    QPushButton *btnSync = nullptr;
    int operadorId = 0;
    QString operadorNome;
    int mesaId = 0;
    QString mesaNome;
    bool syncEmCurso = false;
    // Set at a login while the order screen is not made yet; the table
    // map's next paint makes it.
    bool comandaPorPreparar = false;
    // The last run's end and outcome, for a management window built after it.
    QDateTime ultimaSyncQuando;
    bool ultimaSyncOk = false;
    bool confirmarAoSair = true;
};
