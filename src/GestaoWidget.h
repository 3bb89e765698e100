#pragma once

#include "DatabaseManager.h"

#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;
class QTableWidgetItem;
class WebSyncClient;

// Screen 4: the management window.
class GestaoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit GestaoWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void setSyncClient(WebSyncClient *cliente);
    void atualizarPermissoes(int operadorId);
    void retraduzir();

signals:
    void voltar();
    void irTabelas();
    void nomeLojaAtualizado(const QString &nome);

private:
    DatabaseManager *db;
    WebSyncClient *syncClient = nullptr;
    int operadorId = 0;
    QLabel *lblTitulo = nullptr;
    QPushButton *btnTabelas = nullptr;
    QPushButton *btnVoltar = nullptr;

    // ---- Tax-authority series and certificate (GestaoWidget_fiscal.cpp) ----
public:
    // The AT card's status line and button, for the utilities tab to place;
    // the tab fills the line with atualizarStatusCredenciaisAt once placed.
    QLabel *construirStatusCredenciaisAt();
    QPushButton *construirBotaoSeriesAt();
    void atualizarStatusCredenciaisAt();
    void seriesAtClicado();
    void configurarCertificadoAtClicado();
    // Writes the code the authority answers into the row's code cell; nothing
    // is saved before the series dialog's OK.
    void registarSerieAtClicado(int linha, const DatabaseManager::SerieAt &serie,
                                QTableWidgetItem *celulaCodigo);

private:
    QLabel *lblStatusCredenciaisAt = nullptr;
};
