#pragma once

#include "RegistosSala.h"

#include <QWidget>

class DatabaseManager;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class RotuloQuebrado;
class TileMesa;

// The table map: every active table as a touch tile, in an all-tables tab and
// one tab per zone. It only emits signals; the main window switches screens.
// A tab's tiles are made when the tab is first shown, from the tables of the
// last refresh. A refresh that finds the same tables in the same tabs changes
// the tiles' texts and states in place, and a new column count only moves
// them; only other tables or tabs build the tabs again. A refresh whose read
// failed shows, in the map's place, a notice naming the disk with a button
// that reads the tables again: no tab and no tile stay from an earlier read.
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
    QWidget *construirAviso();
    void mostrarAviso(const QString &erro);
    void reconstruir(const QList<QList<Mesa>> &paginas, int colunas);
    bool mesmasMesas(const QList<QList<Mesa>> &paginas) const;
    void redispor(int colunas);
    static void colocarTiles(QGridLayout *grelha, const QList<TileMesa *> &tiles, int colunas);
    void construirPagina();
    void preencherPagina(int pagina);
    QPushButton *criarBotaoMesa(const Mesa &mesa, QWidget *pai);

    DatabaseManager *m_db;
    QStackedWidget *m_lugarDoMapa = nullptr; // the tabs, or the notice
    QTabWidget *m_tabs = nullptr;
    QWidget *m_aviso = nullptr; // in the map's place while the tables cannot be read
    RotuloQuebrado *m_lblAviso = nullptr;
    QPushButton *m_btnLerDeNovo = nullptr;
    int m_colunas = 0;
    int m_colunasConstruidas = 0;
    QList<QList<Mesa>> m_paginas;       // per tab, the tables of the last refresh
    QList<QList<TileMesa *>> m_tiles;   // per tab, in grid order; empty until the tab is shown
    QList<QGridLayout *> m_grelhas;     // per tab
    QList<bool> m_preenchidas;          // per tab, whether its tiles were made
    QLabel *m_titulo = nullptr;
    QPushButton *m_btnAtualizar = nullptr;
    QPushButton *m_btnGestao = nullptr;
    QPushButton *m_btnCaixa = nullptr;
    QPushButton *m_btnMesas = nullptr;
    QPushButton *m_btnBalcao = nullptr;
};
