// A session whose backend freezes (SIGSTOP, sent by this program itself) while a command waits:
// the command is given up at the statement timeout and the program then ends normally, its
// connection's worker thread still blocked in the driver. Prints the backend's pid first and
// "given up" once the command has failed as timed out; exits 0 when all went so.
// Arguments: server user password database odbc-driver.
#include <csignal>
#include <cstdio>
#include <vellumox/MyADO.h>

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s server user password database driver\n", argv[0]);
        return 2;
    }
    MyADO session;
    vellumox::Options options;
    options.odbcDriver = argv[5];
    options.statementTimeoutSeconds = 1;
    options.connectionReporter = [](vellumox::Failure, const std::string&) {};
    vellumox::SetOptions(session, options);
    if (session.SetDataSource(argv[1], argv[2], argv[3], argv[4]) != 1)
        return 1;
    if (session.RunTextQuery("SELECT pg_backend_pid() AS pid") != 1)
        return 1;
    const int pid = session.GetIntField("pid");
    std::printf("%d\n", pid);
    std::fflush(stdout);
    if (kill(pid, SIGSTOP) != 0)
        return 1;
    if (session.RunTextQuery("SELECT 1") != 0 ||
        vellumox::LastFailure(session) != vellumox::Failure::TimedOut)
        return 1;
    std::puts("given up");
    std::fflush(stdout);
    return 0;
}
