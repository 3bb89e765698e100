#pragma once

#include "RegistosSala.h"

#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;
class QTabWidget;
class TileMesa;

// The table map: every active table as a touch tile, in an all-tables tab and
// one tab per zone. It only emits signals; the main window switches screens.
// A refresh that finds the same tables in the same places changes the tiles'
// texts and states in place; only a new arrangement builds the tabs again.
class MesasWidget : public QWidget
{
    Q_OBJECT
public:
    MesasWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void atualizar();
    void retraduzir();
    int colunasParaLargura(int largura) const;

signals:
    void mesaSelecionada(int mesa_id, QString mesa_nome);
    void irGestao();
    void irCaixa();
    void logout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onMesaClicada(int mesa_id, QString mesa_nome);

private:
    void construirUI();
    QWidget *construirCabecalho();
    QWidget *construirBarraInferior();
    QPushButton *criarBotaoBarra(const QString &cor);
    void reconstruir(const QList<QList<Mesa>> &paginas, int colunas);
    bool mesmaDisposicao(const QList<QList<Mesa>> &paginas, int colunas) const;
    void construirPagina(const QList<Mesa> &mesas, int colunas);
    QPushButton *criarBotaoMesa(const Mesa &mesa, QWidget *pai);

    DatabaseManager *m_db;
    QTabWidget *m_tabs = nullptr;
    int m_colunas = 0;
    int m_colunasConstruidas = 0;
    QList<QList<TileMesa *>> m_tiles;   // per tab, in grid order
    QLabel *m_titulo = nullptr;
    QPushButton *m_btnAtualizar = nullptr;
    QPushButton *m_btnGestao = nullptr;
    QPushButton *m_btnCaixa = nullptr;
    QPushButton *m_btnMesas = nullptr;
    QPushButton *m_btnBalcao = nullptr;
};
