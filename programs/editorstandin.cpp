// Plays the source editor of the print preview's debug aid. Each run writes its arguments to the
// file named by FINORA_STANDIN_RECORD, one argument per line, so that the test sees where each
// argument begins and ends.
#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const char* record = std::getenv("FINORA_STANDIN_RECORD");
    if (!record || !*record)
        return 1;
    std::ofstream file(record, std::ios::trunc | std::ios::binary);
    for (int index = 1; index < argc; ++index)
        file << argv[index] << '\n';
    return 0;
}
