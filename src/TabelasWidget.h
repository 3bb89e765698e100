#pragma once

#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;
class WebSyncClient;

// Screen 5: the catalogue window.
class TabelasWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TabelasWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void setSyncClient(WebSyncClient *cliente);
    void atualizarPermissoes(int operadorId);
    void retraduzir();

signals:
    void voltar();

private:
    DatabaseManager *db;
    WebSyncClient *syncClient = nullptr;
    int operadorId = 0;
    QLabel *lblTitulo = nullptr;
    QPushButton *btnVoltar = nullptr;
};
