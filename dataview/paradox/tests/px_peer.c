/* px_peer TABLE.DB: a Paradox table as pxlib reads it, for the peer test.
   First "fields N", then one line a field (name, type code, size), then
   one line a record: the fields' values, tab-separated: text as it is,
   dates as day counts, numbers with 17 digits, blanks empty. */
#include <paradox.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    printf("usage: px_peer TABLE.DB\n");
    return 0;
  }
  if (argc != 2 || argv[1][0] == '-') {
    fprintf(stderr, "usage: px_peer TABLE.DB\n");
    return 2;
  }
  PX_boot();
  pxdoc_t* doc = PX_new();
  if (!doc || PX_open_file(doc, argv[1]) < 0) return 1;
  int n = PX_get_num_fields(doc), records = PX_get_num_records(doc);
  pxfield_t* f = PX_get_fields(doc);
  int size = 0;
  printf("fields %d records %d\n", n, records);
  for (int i = 0; i < n; ++i) {
    printf("%s\t%d\t%d\n", f[i].px_fname, f[i].px_ftype, f[i].px_flen);
    size += f[i].px_flen;
  }
  char* data = malloc((size_t)size + 1);
  for (int r = 0; r < records; ++r) {
    if (!PX_get_record(doc, r, data)) return 3;
    int at = 0;
    for (int i = 0; i < n; ++i) {
      char* p = data + at;
      int len = f[i].px_flen;
      if (i) putchar('\t');
      char* text;
      double d;
      long l;
      short s;
      switch (f[i].px_ftype) {
        case pxfAlpha:
          if (PX_get_data_alpha(doc, p, len, &text) > 0) {
            fputs(text, stdout);
            doc->free(doc, text);
          }
          break;
        case pxfDate:
          /* A date of zero bytes is blank; pxlib gives it as the smallest long. */
          if (PX_get_data_long(doc, p, len, &l) > 0 && l != -2147483647L - 1) printf("%ld", l);
          break;
        case pxfShort:
          if (PX_get_data_short(doc, p, len, &s) > 0) printf("%d", s);
          break;
        case pxfNumber:
        case pxfCurrency:
          if (PX_get_data_double(doc, p, len, &d) > 0) printf("%.17g", d);
          break;
        default: break;
      }
      at += len;
    }
    putchar('\n');
  }
  free(data);
  PX_close(doc);
  PX_delete(doc);
  return 0;
}
