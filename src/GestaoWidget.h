#pragma once

#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;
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
};
