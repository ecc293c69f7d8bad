// One database session: a connection, one reusable command with positional
// parameters, and the current result rows. Texts cross this interface as UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vellumox/Export.h>
#include <vellumox/Session.h>

class VELLUMOX_EXPORT MyADO {
public:
    std::shared_ptr<vellumox::Connection> m_pConnection;
    std::shared_ptr<vellumox::Command> m_pCommand;
    std::shared_ptr<vellumox::Recordset> m_pRecordset;
    std::int32_t m_bConnected = 0;

    MyADO();
    MyADO(const MyADO& other);
    MyADO& operator=(const MyADO& other);
    virtual ~MyADO();

    int SetDataSource(const std::string& server, const std::string& user, const std::string& password,
                      const std::string& database);

    void BindStringParam(const std::string& name, const std::string& value);
    void BindIntParam(const std::string& name, std::int32_t value);
    void BindFloatParam(const std::string& name, float value);
    void RemoveParams();

    int RunStoredProcedure(const std::string& name);
    int RunTextQuery(const std::string& text);
    int IsConnected();

    int IsEOF();
    void MoveNext();
    std::string GetStringField(const std::string& column);
    std::int32_t GetIntField(const std::string& column);
    float GetFloatField(const std::string& column);

protected:
    void TESTHR(std::int32_t code);
    void PrintProviderError();
    void PrintComError(const vellumox::ComError& error);

private:
    // The two run operations are one algorithm: the command's text and its kind.
    int Run(const std::string& text, bool storedProcedure);

    friend struct vellumox::SessionAccess;
    // Host configuration (default folder, ODBC driver, reporter); shared by copies.
    std::shared_ptr<vellumox::Options> m_options;
};
