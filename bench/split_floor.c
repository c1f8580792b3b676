/* The floor of the extraction benchmark: the routine split and nothing
 * else, done as cheaply as the hardware allows, in plain C so that it
 * loads the C library alone.  The source is mapped into memory, its line
 * ends found with memchr, and each routine file is made with one open,
 * one writev (header, the body straight from the mapping, footer) and one
 * close.  It knows only what the split needs: lines end in LF (a CR
 * before it stays with the line and is written back with it), a routine
 * runs from a line beginning "SUB" or "FUNCT" to the next beginning "END
 * SUB" or "END FUNCT", and its file is named after the first 8 bytes of
 * the name.  It is a yardstick, not Kestrin: numbered names, NUL bytes
 * and the rest are not its business.
 *
 *   cc -O2 -o split_floor split_floor.c
 *   split_floor SOURCE [DIR]     (DIR: work there, as if started there)
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static int startsWith(const char* line, size_t length, const char* prefix) {
  const size_t n = strlen(prefix);
  return length >= n && memcmp(line, prefix, n) == 0;
}

/* The file name for a routine's first line `line` (its line end left
 * off), its keyword `skip` bytes long, into `name` (at least 13 bytes). */
static void fileNameOf(const char* line, size_t length, size_t skip, char* name) {
  const char* rest = length > skip ? line + skip : line + length;
  size_t restLength = length > skip ? length - skip : 0;
  const char* blank = memchr(rest, ' ', restLength);
  if (blank != NULL && blank > rest) restLength = (size_t)(blank - rest);
  if (restLength > 8) restLength = 8;
  size_t n = 0;
  for (size_t i = 0; i < restLength; ++i) {
    const char c = rest[i];
    if (c == '.' && restLength > 4) continue;
    name[n++] = c == '/' || c == '\\' ? '_' : c;
  }
  if (n == 0) {
    memcpy(name, "unknown", 7);
    n = 7;
  }
  memcpy(name + n, ".bas", 5);
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fputs("usage: split_floor SOURCE [DIR]\n", stderr);
    return 2;
  }
  if (argc == 3 && chdir(argv[2]) != 0) {
    perror(argv[2]);
    return 1;
  }
  const int in = open(argv[1], O_RDONLY);
  struct stat info;
  if (in < 0 || fstat(in, &info) != 0) {
    perror(argv[1]);
    return 1;
  }
  const size_t size = (size_t)info.st_size;
  const char* text = NULL;
  if (size > 0) {
    text = mmap(NULL, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, in, 0);
    if (text == MAP_FAILED) {
      perror("mmap");
      return 1;
    }
  }
  const char* end = text + size;
  int out = -1;
  char header[3 + 74 + 2 + 4];
  size_t headerLength = 0;
  char footer[32];
  const char* bodyStart = NULL;
  const char* eol = "\r\n";
  size_t eolLength = 2;
  for (const char* at = text; at < end;) {
    const char* lf = memchr(at, '\n', (size_t)(end - at));
    const char* next = lf ? lf + 1 : end;
    const size_t length = (size_t)(next - at);
    const int sub = startsWith(at, length, "SUB");
    const int endLine = out >= 0 && (startsWith(at, length, "END SUB") || startsWith(at, length, "END FUNCT"));
    if ((sub || startsWith(at, length, "FUNCT") || endLine) && out >= 0) {
      size_t footerLength = 0;
      if (endLine) {
        const char* words = startsWith(at, length, "END SUB") ? "'>  End of Subroutine  <" : "'>  End of Function  <";
        footerLength = strlen(words);
        memcpy(footer, words, footerLength);
        memcpy(footer + footerLength, eol, eolLength);
        footerLength += eolLength;
      }
      struct iovec parts[3] = {{header, headerLength},
                               {(void*)bodyStart, (size_t)(at - bodyStart)},
                               {footer, footerLength}};
      if (writev(out, parts, 3) < 0) perror("writev");
      close(out);
      out = -1;
    }
    if (sub || startsWith(at, length, "FUNCT")) {
      size_t content = length;
      while (content > 0 && (at[content - 1] == '\n' || at[content - 1] == '\r')) --content;
      eol = at + content;
      eolLength = length - content;
      char name[16];
      fileNameOf(at, content, sub ? 4 : 9, name);
      out = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (out < 0) {
        perror("open");
        return 1;
      }
      const size_t shown = content > 74 ? 74 : content;
      memcpy(header, "'> ", 3);
      memcpy(header + 3, at, shown);
      memcpy(header + 3 + shown, " <", 2);
      headerLength = 3 + shown + 2;
      /* The line end twice: the first line itself stays as an empty line. */
      memcpy(header + headerLength, eol, eolLength);
      headerLength += eolLength;
      memcpy(header + headerLength, eol, eolLength);
      headerLength += eolLength;
      bodyStart = next;
    }
    at = next;
  }
  if (out >= 0) {
    struct iovec parts[2] = {{header, headerLength}, {(void*)bodyStart, (size_t)(end - bodyStart)}};
    if (writev(out, parts, 2) < 0) perror("writev");
    close(out);
  }
  return 0;
}
