/* A stand-in for the OCR library with the same ten entry points, for the failures that the real
 * engine cannot be made to show (no handle, no text, no confidence). It counts live handles and
 * records what it was told, so tests can see that every job ends and deletes its engine. The
 * behaviour is chosen by FAKE_TESSERACT_MODE: "no-handle", "init-fails", "no-text",
 * "no-confidence", or anything else for a normal reading. */
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

int fake_tesseract_live_handles = 0;
int fake_tesseract_resolution = -1;
char fake_tesseract_debug_file[64] = "";

static int mode_is(const char* mode) {
    const char* chosen = getenv("FAKE_TESSERACT_MODE");
    return chosen && strcmp(chosen, mode) == 0;
}

void* TessBaseAPICreate(void) {
    if (mode_is("no-handle")) return NULL;
    fake_tesseract_resolution = -1;
    ++fake_tesseract_live_handles;
    return malloc(1);
}

int TessBaseAPIInit5(void* handle, const char* data, int size, const char* language, int mode, char** configs,
                     int configs_size, char** names, char** values, size_t count, int non_debug_only) {
    (void)handle, (void)configs, (void)configs_size, (void)names, (void)values, (void)count, (void)non_debug_only;
    if (mode_is("init-fails") || !data || size <= 0 || strcmp(language, "eng") != 0 || mode != 1) return -1;
    return 0;
}

int TessBaseAPISetVariable(void* handle, const char* name, const char* value) {
    (void)handle;
    if (strcmp(name, "debug_file") == 0) {
        strncpy(fake_tesseract_debug_file, value, sizeof fake_tesseract_debug_file - 1);
    }
    return 1;
}

void TessBaseAPISetImage(void* handle, const unsigned char* data, int width, int height, int bytes_per_pixel,
                         int bytes_per_line) {
    (void)handle, (void)data, (void)width, (void)height, (void)bytes_per_pixel, (void)bytes_per_line;
}

void TessBaseAPISetSourceResolution(void* handle, int ppi) {
    (void)handle;
    fake_tesseract_resolution = ppi;
}

char* TessBaseAPIGetUTF8Text(void* handle) {
    (void)handle;
    if (mode_is("no-text")) return NULL;
    char* text = malloc(16);
    strcpy(text, "TOTAL 1.00\n");
    return text;
}

char* TessBaseAPIGetTsvText(void* handle, int page) {
    (void)handle;
    (void)page;
    static const char table[] = "5\t1\t1\t1\t1\t1\t10\t10\t50\t20\t91.5\tTOTAL\n"
                                "5\t1\t1\t1\t1\t2\t70\t10\t40\t20\t82.5\t1.00\n";
    char* text = malloc(sizeof table);
    strcpy(text, table);
    return text;
}

int TessBaseAPIMeanTextConf(void* handle) {
    (void)handle;
    return mode_is("no-confidence") ? -1 : 87;
}

void TessDeleteText(const char* text) { free((void*)text); }

void TessBaseAPIEnd(void* handle) { (void)handle; }

void TessBaseAPIDelete(void* handle) {
    free(handle);
    --fake_tesseract_live_handles;
}
