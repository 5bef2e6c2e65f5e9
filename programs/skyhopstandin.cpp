// Plays the updater. Each run appends one line to the file named by FINORA_STANDIN_RECORD: the
// arguments separated by single blanks. FINORA_STANDIN_SLEEP_MS makes it wait before it ends, and
// FINORA_STANDIN_EXIT_CODE is its exit code (0 when unset).
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

int numberFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return 0;
    return std::atoi(value);
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* record = std::getenv("FINORA_STANDIN_RECORD"); record && *record) {
        std::string line;
        for (int index = 1; index < argc; ++index) {
            if (index > 1)
                line += ' ';
            line += argv[index];
        }
        std::ofstream file(record, std::ios::app | std::ios::binary);
        file << line << '\n';
    }
    if (const int sleepMs = numberFromEnvironment("FINORA_STANDIN_SLEEP_MS"); sleepMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return numberFromEnvironment("FINORA_STANDIN_EXIT_CODE");
}
