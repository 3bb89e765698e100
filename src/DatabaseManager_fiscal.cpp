#include "DatabaseManager.h"

#include "DialetoSql.h"

#include <QDebug>
#include <QSqlError>

bool DatabaseManager::inicializarTabelaFiscal()
{
    if (db_ehSqlite(m_db))
        return true;
    QSqlQuery q(m_db);
    const bool ok = q.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS lumtor_qt_documentos ("
        "id INT AUTO_INCREMENT PRIMARY KEY, "
        "tipo VARCHAR(5) NOT NULL, "
        "serie VARCHAR(5) NOT NULL, "
        "numero INT NOT NULL, "
        "data_doc VARCHAR(10) NOT NULL, "
        "hora_doc VARCHAR(8) NOT NULL, "
        "total DECIMAL(10,2) NOT NULL, "
        "hash TEXT NOT NULL, "
        "conta_id INT DEFAULT NULL, "
        "criado_em TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
        "UNIQUE KEY uk_num (tipo, serie, numero))"));
    if (!ok) {
        m_ultimoErro = q.lastError().text();
        qWarning().noquote() << "DB: Erro ao criar tabela fiscal:" << m_ultimoErro;
    }
    return ok;
}
