// zip [OPTION]... ARCHIVE FILE...: the archiver that ships beside Parcelwick.
#include "commandline.h"
#include "createarchive.h"
#include "namelist.h"
#include "pathtext.h"
#include "pendingarchive.h"
#include "systemfiles.h"
#include "zipfailure.h"

#include <cstdio>
#include <iostream>
#include <new>

using namespace ziptool;

namespace {

int archive(CommandLine& line)
{
    // Names from the list are appended after those given on the command line, and emptiness is
    // checked only afterwards, so a list alone is enough.
    if (line.nameList)
        appendNameList(*line.nameList, line.inputs);
    if (line.inputs.empty())
        throw nothingToDo(line.archive);
    const auto written = createArchive(line.archive, line.inputs, defaultSettings(), line.maxSize);
    // The written paths are printed one per line, and only when maxSize is set.
    if (line.maxSize)
        for (const auto& path : written)
            std::cout << utf8Of(path) << '\n';
    std::cout.flush();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        // Installed before anything can create a temporary file, so every temporary is covered.
        installSignalCleanup();
        CommandLine line = parseCommandLine(systemfiles::programArguments(argc, argv));
        switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << usageText();
            return 0;
        case CommandLine::Action::Version:
            std::cout << versionText();
            return 0;
        case CommandLine::Action::Archive:
            return archive(line);
        }
    } catch (const ZipFailure& failure) {
        std::fprintf(stderr, "zip: %s\n", failure.what());
        // The failure's own code becomes the exit status.
        return static_cast<int>(failure.code());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "zip: out of memory\n");
        return static_cast<int>(ExitCode::OutOfMemory);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "zip: internal failure: %s\n", failure.what());
        return static_cast<int>(ExitCode::Internal);
    }
    // Reached only for an action value outside the three cases.
    return 0;
}
