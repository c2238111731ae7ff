import type { Platform } from './platformTexts';

/** A work by others that the program ships or links, and its licence. */
export interface Notice {
  name: string;
  version?: string;
  licence: string;
  home: string;
  /** The npm package it comes from, for a work the pages bundle. */
  package?: string;
}

/** What the pages carry, whatever the system. */
export const PAGE_NOTICES: readonly Notice[] = [
  {
    name: 'Font Awesome Free',
    package: '@fortawesome/fontawesome-free',
    version: '6.7.2',
    licence: 'Icons CC BY 4.0, fonts SIL OFL 1.1, code MIT',
    home: 'https://fontawesome.com/license/free',
  },
  { name: 'Preact', package: 'preact', version: '10.29.8', licence: 'MIT', home: 'https://preactjs.com/' },
];

/** What the host is built with or loads on each system. */
export const HOST_NOTICES: Readonly<Record<Platform, readonly Notice[]>> = {
  linux: [
    { name: 'GTK 3', licence: 'LGPL-2.1-or-later', home: 'https://www.gtk.org/' },
    { name: 'WebKitGTK 4.1', licence: 'LGPL-2.1 and BSD-2-Clause', home: 'https://webkitgtk.org/' },
    { name: 'GLib', licence: 'LGPL-2.1-or-later', home: 'https://gitlab.gnome.org/GNOME/glib' },
    { name: 'libdbusmenu-glib', licence: 'LGPL-3.0 or LGPL-2.1', home: 'https://launchpad.net/libdbusmenu' },
    { name: 'Brotli', licence: 'MIT', home: 'https://github.com/google/brotli' },
    { name: 'JSON for Modern C++', licence: 'MIT', home: 'https://github.com/nlohmann/json' },
  ],
  windows: [
    {
      name: 'Microsoft Edge WebView2 SDK (WebView2Loader.dll)',
      version: '1.0.3719.77',
      licence: 'BSD-3-Clause',
      home: 'https://www.nuget.org/packages/Microsoft.Web.WebView2',
    },
    { name: 'Brotli', version: '1.0.9', licence: 'MIT', home: 'https://github.com/google/brotli' },
    { name: 'JSON for Modern C++', licence: 'MIT', home: 'https://github.com/nlohmann/json' },
    // The C and C++ runtimes are linked into the program.
    {
      name: 'GCC runtime libraries (libstdc++, libgcc)',
      licence: 'GPL-3.0 with the GCC Runtime Library Exception',
      home: 'https://gcc.gnu.org/onlinedocs/libstdc++/manual/license.html',
    },
    { name: 'MinGW-w64 runtime and winpthreads', licence: 'ZPL-2.1 and MIT', home: 'https://www.mingw-w64.org/' },
  ],
};
