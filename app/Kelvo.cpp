#include "app/Startup.h"
#include "platform/LinuxReadings.h"

int main(int argc, char** argv)
{
    kelvo::Edition edition;
    edition.makeSysinfo = [] { return std::make_unique<kelvo::LinuxReadings>(); };
    return kelvo::runKelvo(argc, argv, edition);
}
