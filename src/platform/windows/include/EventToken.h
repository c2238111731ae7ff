/* WebView2.h includes "EventToken.h", which MinGW-w64 spells eventtoken.h;
   this one defines the single struct it needs, guarded like MinGW's own so
   the two never clash. */
#ifndef __eventtoken_h__
#define __eventtoken_h__

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct EventRegistrationToken {
  int64_t value;
} EventRegistrationToken;

#ifdef __cplusplus
}
#endif

#endif
