// The test build: readings come from a file, and the window's state is written as
// a line of JSON after every tick and every handler, so a test can drive the real
// program from outside and see what it did.
#include "app/Startup.h"
#include "app/StateWriter.h"
#include "system/readings/ScriptedReadings.h"

#include <cstdlib>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string readings = environment("KELVO_READINGS");
    const std::string state = environment("KELVO_STATE");
    kelvo::Edition edition;
    edition.makeSysinfo = [readings] {
        return std::make_unique<kelvo::ScriptedReadings>(readings);
    };
    if (!state.empty()) {
        edition.watch = [state](kelvo::TForm1& form, kelvo::ErrorReport& report) {
            kelvo::writeStateAfterEachEvent(form, report, state);
        };
    }
    return kelvo::runKelvo(argc, argv, edition);
}
