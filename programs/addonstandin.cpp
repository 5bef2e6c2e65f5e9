// Plays an add-on program of the hub (the document viewer, the remote-support program). Each run
// appends one line to the file named by FINORA_ADDON_RECORD: its own file name followed by its
// arguments, all separated by tabs, so a test can tell which program got which arguments. Without
// that variable it only says on the standard error stream that it ran.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

std::string baseName(const std::string& path)
{
    const std::string::size_type separator = path.find_last_of("/\\");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

} // namespace

int main(int argc, char** argv)
{
    std::string line = baseName(argc > 0 && argv[0] ? argv[0] : "");
    for (int index = 1; index < argc; ++index) {
        line += '\t';
        line += argv[index];
    }
    const char* record = std::getenv("FINORA_ADDON_RECORD");
    if (!record || !*record) {
        std::cerr << "Platzhalterprogramm gestartet: " << line << '\n';
        return 0;
    }
    std::ofstream file(record, std::ios::app | std::ios::binary);
    file << line << '\n';
    return file ? 0 : 1;
}
