// A session that opens a write unit, writes one row and then waits to be killed: the write-unit
// tests kill it while the unit is open. It tells its parent on standard output when the write is
// done. Arguments: server user password database odbc-driver id.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vellumox/MyADO.h>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s server user password database driver id\n", argv[0]);
        return 2;
    }
    MyADO session;
    vellumox::Options options;
    options.odbcDriver = argv[5];
    vellumox::SetOptions(session, options);
    if (session.SetDataSource(argv[1], argv[2], argv[3], argv[4]) != 1)
        return 1;
    vellumox::WriteUnit unit(session);
    if (!unit.Active())
        return 1;
    session.BindIntParam("@Id", std::stoi(argv[6]));
    session.BindStringParam("@Name", "Killed");
    if (session.RunStoredProcedure("uspAddPerson") != 1)
        return 1;
    std::puts("written");
    std::fflush(stdout);
    for (;;)
        pause();
}
