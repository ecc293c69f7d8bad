// A program saving a new project that ends between the grant and the project, as a program killed
// mid-save would: signs in with the arguments, saves a new project, and kills itself the moment the
// project's own call is about to run (after the grant was written). With "--whole" it saves to the end.
#include "document/ProjectStore.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vellumox/MyADO.h>
#include <vellumox/Session.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s server user password [--whole]\n", argv[0]);
        return 2;
    }
    const bool whole = argc > 4 && std::strcmp(argv[4], "--whole") == 0;
    MyADO ado;
    vellumox::Options options;
    options.odbcDriver = "PostgreSQL Unicode";
    options.trace = [whole](const std::string& command, std::size_t) {
        if (!whole && command == "uspWriteNewProject") {
            std::puts("grant written");
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
    };
    vellumox::SetOptions(ado, options);
    if (ado.SetDataSource(argv[1], argv[2], argv[3], "Dove") != 1)
        return 3;
    novarel::CProjectRec p;
    p.Reset();
    p.CostCenter = 4242.0f;
    p.Status = 0;
    p.PIName = "Smith, Anna";
    p.ProjectTitle = "Killed mid-save";
    p.GrantNo = "R01 KILL0001";
    p.YrFunded = "2026";
    p.ProjectStart = "12/01/2026";
    p.ProjectEnd = "11/30/2031";
    const auto out = novarel::store::SaveProject(ado, p, true);
    std::puts(out.written ? "saved" : "not saved");
    return out.written ? 0 : 1;
}
