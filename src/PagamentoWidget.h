#pragma once

#include "RegistosSala.h"
#include "RegistosVenda.h"

#include <QList>
#include <QMap>
#include <QWidget>

class DatabaseManager;
class QGraphicsScene;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QVBoxLayout;

// Screen 3: payment of a bill in one or several parts, then the customer's
// tax data, the recorded sale, the counter's production and the receipt.
// The right-hand panel is drawn at its natural size and scaled to fit.
class PagamentoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PagamentoWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void preparar(int contaId, const QList<ItemComanda> &itens, double total, const QString &mesaNome,
                  const QString &operadorNome, int operadorId, const QList<int> &consultaIds, int mesaId);
    void retraduzir();

signals:
    void pagamentoConcluido();
    void cancelar();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private slots:
    void onMetodoSelecionado(const QString &metodo);
    void onRecebidoAlterado(const QString &texto);
    void onConfirmarPagamento();
    void onMontanteRapido(double valor);
    void removerParcela(int index);

private:
    void construirUI();
    QWidget *construirPainelResumo();
    void construirPainelDireito();
    void construirBotoesMetodo(QVBoxLayout *layout);
    QWidget *construirBlocoDinheiro();
    void construirPresets(QVBoxLayout *linhas);
    void reencaixarEscalaDir();
    void mostrarPresetsDinheiro(bool mostrar);
    void atualizarValorLabel();
    void atualizarListaParcelas();
    void atualizarResumo();
    QString legendaMetodo(const QString &metodo) const;
    void finalizarVenda();
    // `incerto`: the sale's commit failed and whether it stands could not be read.
    void recusarVenda(const QString &erro, bool incerto = false);
    void enviarProducaoBalcao(const QMap<int, ArtigoSeccaoInfo> &rotas);
    bool perguntarDadosFiscaisCliente(QString &nome, QString &nif, QString &morada, QString &codPostal,
                                      QString &localidade);

    DatabaseManager *db;

    // Payment state of the bill being paid.
    int contaId = 0;
    int mesaId = 0;
    int operadorId = 0;
    double total = 0.0;
    QString metodoAtual = QStringLiteral("cash");
    bool valorPreenchido = false; // the field holds the amount the screen wrote
    QString mesaNome;
    QString operadorNome;
    QList<ItemComanda> itens;
    QList<int> consultaIds;
    QList<PagamentoParcela> parcelas;
    double restante = 0.0;

    QLabel *lblResumoTitulo = nullptr;
    QLabel *lblResumo = nullptr;
    QLabel *lblTotal = nullptr;
    QLabel *lblMetodoTitulo = nullptr;
    QList<QPushButton *> botoesMetodo;
    QListWidget *listaParcelas = nullptr;
    QWidget *blocoDinheiro = nullptr;
    QWidget *painelPresets = nullptr;
    QPushButton *btnLimpar = nullptr;
    QLabel *lblRecebido = nullptr;
    QLineEdit *edtRecebido = nullptr;
    QLabel *lblTroco = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QWidget *painelDireito = nullptr;
    QVBoxLayout *layoutDireito = nullptr;
    QGraphicsScene *cenaDireita = nullptr;
};
