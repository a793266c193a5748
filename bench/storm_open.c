/* Opens an archive (or an executable with an appended one) with StormLib and
   prints how many files it holds: the reference for how fast an open can be. */
#include <StormLib.h>
#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: storm_open FILE\n");
        return 2;
    }
    HANDLE mpq = NULL;
    if (!SFileOpenArchive(argv[1], 0, MPQ_OPEN_READ_ONLY, &mpq)) {
        fprintf(stderr, "storm_open: %s: no archive (error %u)\n", argv[1], GetLastError());
        return 1;
    }
    DWORD files = 0;
    SFileGetFileInfo(mpq, SFileMpqNumberOfFiles, &files, sizeof files, NULL);
    printf("%u files\n", files);
    SFileCloseArchive(mpq);
    return 0;
}
