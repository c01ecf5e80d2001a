<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="hu_HU">
<context>
    <name>AboutTab</name>
    <message>
        <source>Információk</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Az &lt;b&gt;Mirvalo&lt;/b&gt; egy egyszerű segédprogram Quastra/Ulvas-hoz, amely lehetővé teszi a csillagászati mechanikák közvetlen mozgatását egér segítségével Windows és Linux rendszereken egyaránt.&lt;br&gt;&lt;br&gt;Windows alatt a program az &lt;b&gt;Interception&lt;/b&gt; drivert használja, hogy a kijelölt külső egér kizárólag ezt a programot vezérelje, a touchpad közben teljesen szabadon marad.&lt;br&gt;&lt;br&gt;• Manuális mozgatás 4 irányba (É, D, K, NY)&lt;br&gt;• Követés (Tracking) be- és kikapcsolása egy kattintással&lt;br&gt;• Sebesség (Slew Rate) állítása görgővel&lt;br&gt;• Automatikus konfiguráció mentés&lt;br&gt;&lt;br&gt;&lt;b&gt;Fejlesztő:&lt;/b&gt;&lt;br&gt;</source>
        <translation>&lt;b&gt;Mirvalo&lt;/b&gt; is a simple helper for Quastra/Ulvas that moves astronomical mounts directly with a mouse, on Windows and Linux alike.&lt;br&gt;&lt;br&gt;On Windows the program uses the &lt;b&gt;Interception&lt;/b&gt; driver, so that the chosen external mouse controls only this program while the touchpad stays completely free.&lt;br&gt;&lt;br&gt;• Manual motion in 4 directions (N, S, E, W)&lt;br&gt;• Tracking on and off with one click&lt;br&gt;• Slew rate with the wheel&lt;br&gt;• Settings saved automatically&lt;br&gt;&lt;br&gt;&lt;b&gt;Developer:&lt;/b&gt;&lt;br&gt;</translation>
    </message>
</context>
<context>
    <name>AxisReverser</name>
    <message>
        <source>ÉSZAK / LE (É-D FORDÍTVA)</source>
        <translation>NORTH / DOWN (N-S REVERSED)</translation>
    </message>
    <message>
        <source>DÉL / FEL (É-D FORDÍTVA)</source>
        <translation>SOUTH / UP (N-S REVERSED)</translation>
    </message>
    <message>
        <source>KELET / BALRA (K-NY FORDÍTVA)</source>
        <translation>EAST / LEFT (E-W REVERSED)</translation>
    </message>
    <message>
        <source>NYUGAT / JOBBRA (K-NY FORDÍTVA)</source>
        <translation>WEST / RIGHT (E-W REVERSED)</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Kiírja a kapcsolókat, és kilép.</source>
        <translation>Shows the options and exits.</translation>
    </message>
    <message>
        <source>Kiírja a program verzióját, és kilép.</source>
        <translation>Shows the version and exits.</translation>
    </message>
    <message>
        <source>A config.ini helye ebben a mappában (alapból a munkakönyvtár). A mappa az első mentéskor jön létre.</source>
        <translation>Keeps config.ini in this folder (by default the working directory). The folder is created on the first save.</translation>
    </message>
    <message>
        <source>mappa</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>A config.ini a felhasználó saját beállítási mappájában (~/.config/mirvalo); a menüből így indul.</source>
        <translation>Keeps config.ini in the user&apos;s own configuration folder (~/.config/mirvalo); the menu entry starts it this way.</translation>
    </message>
    <message>
        <source>Éjszakai mód már induláskor: piros betűk fekete alapon, a sötéthez szokott szemnek. Csak erre a futásra szól; az ablak &quot;Éjszakai mód&quot; gombjával választott módot a program a következő indításra is megjegyzi.</source>
        <translation>Night mode from the start: red letters on black, for eyes adapted to the dark. For this run only; the mode chosen with the window&apos;s &quot;Night mode&quot; button is remembered for the next start too.</translation>
    </message>
    <message>
        <source>Az INDI szerver címe erre a futásra (alapból 127.0.0.1). A program nem menti el.</source>
        <translation>The INDI server&apos;s address for this run (by default 127.0.0.1). It is not saved.</translation>
    </message>
    <message>
        <source>gép</source>
        <translation>host</translation>
    </message>
    <message>
        <source>Az INDI szerver portja erre a futásra (alapból 7624). A program nem menti el.</source>
        <translation>The INDI server&apos;s port for this run (by default 7624). It is not saved.</translation>
    </message>
    <message>
        <source>port</source>
        <translation>port</translation>
    </message>
    <message>
        <source>Egy kiválasztott egérrel vezérli a távcső mechanikáját egy INDI szerveren át.</source>
        <translation>Drives the telescope mount with a chosen mouse, through an INDI server.</translation>
    </message>
    <message>
        <source>A --settings-dir és a --user-settings közül csak az egyiket add meg.</source>
        <translation>Give only one of --settings-dir and --user-settings.</translation>
    </message>
    <message>
        <source>Ismeretlen argumentum: </source>
        <translation>Unknown argument: </translation>
    </message>
    <message>
        <source>A --host után add meg az INDI szerver nevét vagy címét.</source>
        <translation>Give the INDI server&apos;s name or address after --host.</translation>
    </message>
    <message>
        <source>Érvénytelen port a --port után: %1 (1 és 65535 közötti szám kell).</source>
        <translation>Invalid port after --port: %1 (a number from 1 to 65535 is needed).</translation>
    </message>
    <message>
        <source>A fókuszáló neve erre a futásra; a program csak akkor jegyzi meg, ha a mezőjét átírod.</source>
        <translation>The focuser&apos;s name for this run; remembered only once you change its field.</translation>
    </message>
    <message>
        <source>eszköz</source>
        <translation>device</translation>
    </message>
</context>
<context>
    <name>ControlTab</name>
    <message>
        <source>Fókuszáló (oldalsó gombok):</source>
        <translation>Focuser (side buttons):</translation>
    </message>
    <message>
        <source>Vezérlés Indítása</source>
        <translation>Start Control</translation>
    </message>
    <message>
        <source>INDI Server Beállítások (pl: Raspberry pi - INDI server)</source>
        <translation>INDI Server Settings (e.g. Raspberry Pi)</translation>
    </message>
    <message>
        <source>IP / Host:</source>
        <translation>IP / Host:</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>Port:</translation>
    </message>
    <message>
        <source>INDI Mechanika Neve: (pl: Skywatcher Alt-Az)</source>
        <translation>INDI Mount Name: (e.g. Skywatcher Alt-Az)</translation>
    </message>
    <message>
        <source>Külső Egér (kizárólagos vezérlés)</source>
        <translation>External Mouse (exclusive control)</translation>
    </message>
    <message>
        <source>Külső egér kiválasztása</source>
        <translation>Choose external mouse</translation>
    </message>
    <message>
        <source>A gomb megnyomása után kattints egyet BÁRMELYIK gombbal azon az egéren, amelyiket a távcső vezérlésére akarod fenntartani.</source>
        <translation>After pressing the button, click once with ANY button of the mouse that you want to reserve for the telescope.</translation>
    </message>
    <message>
        <source>Állapot &amp;&amp; Visszajelzés</source>
        <translation>Status &amp;&amp; Feedback</translation>
    </message>
    <message>
        <source>Irány: ÁLL (Stop)</source>
        <translation>Direction: HALTED (Stop)</translation>
    </message>
    <message>
        <source>Követés (Tracking): KIKAPCSOLVA</source>
        <translation>Tracking: OFF</translation>
    </message>
    <message>
        <source>Sebesség (Slew Rate):</source>
        <translation>Slew Rate:</translation>
    </message>
    <message>
        <source>• Bal gomb: 1x katt = Balra/Nyugat | Gyors 2x katt + nyomva tart = Fel/Észak
• Jobb gomb: 1x katt = Jobbra/Kelet | Gyors 2x katt + nyomva tart = Le/Dél
• Görgő kattintás: Követés BE / KI kapcsolása
• Görgő tekerése: Sebesség állítása
• Oldalsó gombok nyomva tartva: Fókusz be / ki (közben görgő: lépésköz)
• LEÁLLÍTÁS: Nyomd meg az [ESC] gombot a billentyűzeten!</source>
        <translation>• Left button: click = Left/West | Quick double click + hold = Up/North
• Right button: click = Right/East | Quick double click + hold = Down/South
• Wheel click: Tracking ON / OFF
• Wheel turn: Slew rate
• Side buttons held: Focus in / out (wheel meanwhile: step size)
• STOP: Press the [ESC] key on the keyboard!</translation>
    </message>
    <message>
        <source>É-D irány fordítva</source>
        <translation>N-S reversed</translation>
    </message>
    <message>
        <source>K-NY irány fordítva</source>
        <translation>E-W reversed</translation>
    </message>
    <message>
        <source>Csatlakoztatás</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>A meghajtó csatlakoztatása a szerveren (CONNECTION → CONNECT)</source>
        <translation>Connects the driver on the server (CONNECTION → CONNECT)</translation>
    </message>
</context>
<context>
    <name>DeviceMonitor</name>
    <message>
        <source>A mechanika a STOP után is mozog!</source>
        <translation>The mount is still moving after the STOP!</translation>
    </message>
    <message>
        <source>A STOP nem hatott: újra elküldve, és ABORT (vészleállítás) elküldve!</source>
        <translation>The STOP did not take: sent again, and ABORT (emergency stop) sent!</translation>
    </message>
    <message>
        <source>A STOP nem hatott: újra elküldve; a meghajtónak nincs ABORT parancsa!</source>
        <translation>The STOP did not take: sent again; the driver has no ABORT command!</translation>
    </message>
</context>
<context>
    <name>DeviceNameModel</name>
    <message>
        <source>%1 (meghajtó nincs csatlakoztatva)</source>
        <translation>%1 (driver not connected)</translation>
    </message>
</context>
<context>
    <name>FocuserStatusText</name>
    <message>
        <source>Fókuszáló: BEFELÉ nem lép tovább, a lépést visszautasította (végállás?)</source>
        <translation>Focuser: no further steps INWARD, it refused the step (at its limit?)</translation>
    </message>
    <message>
        <source>Fókuszáló: KIFELÉ nem lép tovább, a lépést visszautasította (végállás?)</source>
        <translation>Focuser: no further steps OUTWARD, it refused the step (at its limit?)</translation>
    </message>
    <message>
        <source>Fókuszáló: nincs megadva (az oldalsó gombok nem csinálnak semmit)</source>
        <translation>Focuser: none given (the side buttons do nothing)</translation>
    </message>
    <message>
        <source>Fókuszáló: %1</source>
        <translation>Focuser: %1</translation>
    </message>
    <message>
        <source>Ennek az egérnek nincs oldalsó gombja!</source>
        <translation>This mouse has no side buttons!</translation>
    </message>
    <message>
        <source>Fókuszáló: nincs kapcsolat a szerverrel, újra %1 mp múlva</source>
        <translation>Focuser: no connection to the server, retrying in %1 s</translation>
    </message>
    <message>
        <source>Fókuszáló: nincs kapcsolat (%2), újra %1 mp múlva</source>
        <translation>Focuser: no connection (%2), retrying in %1 s</translation>
    </message>
    <message>
        <source>Fókuszáló: a(z) &apos;%1&apos; eszköz nincs a szerveren</source>
        <translation>Focuser: device &apos;%1&apos; is not on the server</translation>
    </message>
    <message>
        <source>Fókuszáló: a szerver nem válaszol</source>
        <translation>Focuser: the server does not answer</translation>
    </message>
    <message>
        <source>Fókuszáló: a(z) &apos;%1&apos; meghajtója nincs csatlakoztatva!</source>
        <translation>Focuser: the driver of &apos;%1&apos; is not connected!</translation>
    </message>
    <message>
        <source>Fókuszáló: a(z) &apos;%1&apos; nem léptethető fókuszáló</source>
        <translation>Focuser: &apos;%1&apos; is no focuser that can be stepped</translation>
    </message>
    <message>
        <source>Fókuszáló: csatlakozás…</source>
        <translation>Focuser: connecting…</translation>
    </message>
    <message>
        <source>MOZOG</source>
        <translation>MOVING</translation>
    </message>
    <message>
        <source>ÁLL</source>
        <translation>STOPPED</translation>
    </message>
    <message>
        <source>  Pozíció: %1</source>
        <translation>  Position: %1</translation>
    </message>
    <message>
        <source>  Lépés: %1 ms</source>
        <translation>  Step: %1 ms</translation>
    </message>
    <message>
        <source>  Lépés: %1</source>
        <translation>  Step: %1</translation>
    </message>
</context>
<context>
    <name>HeadlessOptions</name>
    <message>
        <source>Kiírja a kapcsolókat, és kilép.</source>
        <translation>Shows the options and exits.</translation>
    </message>
    <message>
        <source>Kiírja a program verzióját, és kilép.</source>
        <translation>Shows the version and exits.</translation>
    </message>
    <message>
        <source>Innen olvassa a config.ini-t és a beállításfájlt (alapból a munkakönyvtárból). Egyiket sem írja.</source>
        <translation>Reads config.ini and the preferences file from this folder (by default the working directory). Writes neither.</translation>
    </message>
    <message>
        <source>mappa</source>
        <translation>folder</translation>
    </message>
    <message>
        <source>Ide jegyzi meg a lefoglalt egeret (alapból $XDG_STATE_HOME/mirvalo). Nem lehet a beállítások mappája.</source>
        <translation>Remembers the claimed mouse here (by default $XDG_STATE_HOME/mirvalo). Cannot be the settings folder.</translation>
    </message>
    <message>
        <source>Az INDI szerver címe (alapból 127.0.0.1).</source>
        <translation>The INDI server&apos;s address (by default 127.0.0.1).</translation>
    </message>
    <message>
        <source>gép</source>
        <translation>host</translation>
    </message>
    <message>
        <source>Az INDI szerver portja (alapból 7624).</source>
        <translation>The INDI server&apos;s port (by default 7624).</translation>
    </message>
    <message>
        <source>port</source>
        <translation>port</translation>
    </message>
    <message>
        <source>Elfelejti a megjegyzett egeret: a következő kattintás egere lesz a vezérlő.</source>
        <translation>Forgets the remembered mouse: the mouse of the next click becomes the controller.</translation>
    </message>
    <message>
        <source>Képernyő nélkül: egy egérrel vezérli a távcső mechanikáját egy INDI szerveren át. Az első egér, amelyen kattintasz, a vezérlő lesz; a program megjegyzi.</source>
        <translation>Without a screen: drives the telescope mount with a mouse through an INDI server. The first mouse you click becomes the controller; the program remembers it.</translation>
    </message>
    <message>
        <source>Ismeretlen argumentum: </source>
        <translation>Unknown argument: </translation>
    </message>
    <message>
        <source>A --host után add meg az INDI szerver nevét vagy címét.</source>
        <translation>Give the INDI server&apos;s name or address after --host.</translation>
    </message>
    <message>
        <source>Érvénytelen port a --port után: %1 (1 és 65535 közötti szám kell).</source>
        <translation>Invalid port after --port: %1 (a number from 1 to 65535 is needed).</translation>
    </message>
    <message>
        <source>A --%1 után add meg a mappát.</source>
        <translation>Give the folder after --%1.</translation>
    </message>
    <message>
        <source>A --state-dir nem lehet a beállítások mappája: %1</source>
        <translation>--state-dir cannot be the settings folder: %1</translation>
    </message>
</context>
<context>
    <name>HeadlessRun</name>
    <message>
        <source>Vészleállítás: STOP elküldve minden mechanikának, amelyet mozgathattunk.</source>
        <translation>Last-resort stop: STOP sent to every mount we may have set moving.</translation>
    </message>
    <message>
        <source>Az &apos;evdev&apos; könyvtár nem érhető el: telepítsd a(z) %1 csomagot! Egér nélkül nincs mit vezérelni.</source>
        <translation>The &apos;evdev&apos; library is not available: install the package %1! Without a mouse there is nothing to control.</translation>
    </message>
    <message>
        <source>Leállás (%1. jel): a mechanikát és a fókuszálót megállítom.</source>
        <translation>Ending (signal %1): stopping the mount and the focuser.</translation>
    </message>
    <message>
        <source>A megjegyzett egeret elfelejtettem (%1).</source>
        <translation>Forgot the remembered mouse (%1).</translation>
    </message>
    <message>
        <source>A megjegyzett egeret nem sikerült törölni: %1</source>
        <translation>Could not forget the remembered mouse: %1</translation>
    </message>
    <message>
        <source>Mirvalo képernyő nélkül: szerver %1, mechanika &apos;%2&apos;, fókuszáló &apos;%3&apos;; beállítások: %4, állapot: %5</source>
        <translation>Mirvalo without a screen: server %1, mount &apos;%2&apos;, focuser &apos;%3&apos;; settings: %4, state: %5</translation>
    </message>
    <message>
        <source>Beállítások újraolvasva: mechanika &apos;%1&apos;, fókuszáló &apos;%2&apos;.</source>
        <translation>Settings read again: mount &apos;%1&apos;, focuser &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>Vezérlés vége.</source>
        <translation>Control ended.</translation>
    </message>
    <message>
        <source>A megjegyzett egér nincs csatlakoztatva: várok rá, vagy kattints egy másik egérrel, és az lesz a vezérlő.</source>
        <translation>The remembered mouse is not plugged in: waiting for it, or click another mouse and it becomes the controller.</translation>
    </message>
    <message>
        <source>Nincs megjegyzett egér: kattints azzal az egérrel, amelyikkel a távcsövet vezérelnéd.</source>
        <translation>No mouse remembered: click the mouse you want to drive the telescope with.</translation>
    </message>
    <message>
        <source>A megjegyzett egér megvan: %1</source>
        <translation>Remembered mouse found: %1</translation>
    </message>
    <message>
        <source>Az egeret nem sikerült megjegyezni ide: %1</source>
        <translation>Could not remember the mouse in: %1</translation>
    </message>
    <message>
        <source>Egér lefoglalva: %1</source>
        <translation>Mouse claimed: %1</translation>
    </message>
    <message>
        <source>Az egér vezérlése leállt; újra keresem.</source>
        <translation>Control of the mouse ended; looking for it again.</translation>
    </message>
    <message>
        <source>Az egér visszajött: %1</source>
        <translation>The mouse is back: %1</translation>
    </message>
    <message>
        <source>A STOP célba ért.</source>
        <translation>The STOP got through.</translation>
    </message>
    <message>
        <source>INDI szerver elérhető (%1).</source>
        <translation>INDI server reachable (%1).</translation>
    </message>
    <message>
        <source>INDI szerver nem elérhető (%1): %2; újrapróbálom.</source>
        <translation>INDI server not reachable (%1): %2; trying again.</translation>
    </message>
    <message>
        <source>A(z) &apos;%1&apos; mechanika nincs a szerveren (%2); várok rá.</source>
        <translation>The mount &apos;%1&apos; is not on the server (%2); waiting for it.</translation>
    </message>
    <message>
        <source>A(z) &apos;%1&apos; eszköz meghajtója nincs csatlakoztatva; várok rá.</source>
        <translation>The driver of device &apos;%1&apos; is not connected; waiting for it.</translation>
    </message>
    <message>
        <source>A(z) &apos;%1&apos; eszköznek nincs kézi mozgatása (TELESCOPE_MOTION_NS/WE).</source>
        <translation>The device &apos;%1&apos; has no manual motion (TELESCOPE_MOTION_NS/WE).</translation>
    </message>
    <message>
        <source>nincs a mechanikán</source>
        <translation>not on the mount</translation>
    </message>
    <message>
        <source>BEKAPCSOLVA</source>
        <translation>ON</translation>
    </message>
    <message>
        <source>KIKAPCSOLVA</source>
        <translation>OFF</translation>
    </message>
    <message>
        <source>A(z) &apos;%1&apos; mechanika megvan: slew rate-ek: %2; most: %3; követés: %4.</source>
        <translation>Mount &apos;%1&apos; is there: slew rates: %2; now: %3; tracking: %4.</translation>
    </message>
    <message>
        <source>Slew rate: %1 (a mechanika szerint).</source>
        <translation>Slew rate: %1 (as the mount reports).</translation>
    </message>
    <message>
        <source>Követés (Tracking): BEKAPCSOLVA (a mechanika szerint).</source>
        <translation>Tracking: ON (as the mount reports).</translation>
    </message>
    <message>
        <source>Követés (Tracking): KIKAPCSOLVA (a mechanika szerint).</source>
        <translation>Tracking: OFF (as the mount reports).</translation>
    </message>
    <message>
        <source>Nem mozdítok: a(z) &apos;%1&apos; mechanika nincs meg a szerveren (%2), a gombnyomás elveszett.</source>
        <translation>Not moving: the mount &apos;%1&apos; is not there on the server (%2); the press is dropped.</translation>
    </message>
</context>
<context>
    <name>LinkStatus</name>
    <message>
        <source>Kapcsolat: —</source>
        <translation>Link: —</translation>
    </message>
    <message>
        <source>Kapcsolat: OK – Slew Rate-ek a mechanikától</source>
        <translation>Link: OK – slew rates from the mount</translation>
    </message>
    <message>
        <source>Szerver nem elérhető (%1): %2 – alap Slew Rate-ek</source>
        <translation>Server unreachable (%1): %2 – standard slew rates</translation>
    </message>
    <message>
        <source>Nincs válasz a(z) &apos;%1&apos; eszköztől (elírás?) – alap Slew Rate-ek</source>
        <translation>No answer from device &apos;%1&apos; (typo?) – standard slew rates</translation>
    </message>
    <message>
        <source>A(z) &apos;%1&apos; eszköz meghajtója nincs csatlakoztatva!</source>
        <translation>The driver of device &apos;%1&apos; is not connected!</translation>
    </message>
    <message>
        <source>Parancs nem ment el (%1): %2</source>
        <translation>Command not sent (%1): %2</translation>
    </message>
    <message>
        <source>Szerver elérhető (%1) – alap Slew Rate-ek</source>
        <translation>Server reachable (%1) – standard slew rates</translation>
    </message>
</context>
<context>
    <name>MountStatusText</name>
    <message>
        <source>Figyelés: csatlakozás a szerverhez…</source>
        <translation>Watch: connecting to the server…</translation>
    </message>
    <message>
        <source>Figyelés: nincs kapcsolat a szerverrel, újra %1 mp múlva</source>
        <translation>Watch: no connection to the server, retrying in %1 s</translation>
    </message>
    <message>
        <source>Figyelés: nincs kapcsolat (%2), újra %1 mp múlva</source>
        <translation>Watch: no connection (%2), retrying in %1 s</translation>
    </message>
    <message>
        <source>Figyelés: a szerver nem válaszol</source>
        <translation>Watch: the server does not answer</translation>
    </message>
    <message>
        <source>Figyelés: a(z) &apos;%1&apos; eszköz nincs a szerveren</source>
        <translation>Watch: device &apos;%1&apos; is not on the server</translation>
    </message>
    <message>
        <source>Figyelés: szerver csatlakozva</source>
        <translation>Watch: server connected</translation>
    </message>
    <message>
        <source>Figyelés: az eszköz meghajtója nincs csatlakoztatva</source>
        <translation>Watch: the device&apos;s driver is not connected</translation>
    </message>
    <message>
        <source>Figyelés: az eszköznek nincs kézi mozgatása</source>
        <translation>Watch: the device has no manual motion</translation>
    </message>
    <message>
        <source>Mechanika: —</source>
        <translation>Mount: —</translation>
    </message>
    <message>
        <source>PARKOLVA</source>
        <translation>PARKED</translation>
    </message>
    <message>
        <source>É-D</source>
        <translation>N-S</translation>
    </message>
    <message>
        <source>K-NY</source>
        <translation>E-W</translation>
    </message>
    <message>
        <source>MOZOG (%1)</source>
        <translation>MOVING (%1)</translation>
    </message>
    <message>
        <source>ÁLL</source>
        <translation>STOPPED</translation>
    </message>
    <message>
        <source>Mechanika: %1</source>
        <translation>Mount: %1</translation>
    </message>
    <message>
        <source>PARKOL…</source>
        <translation>PARKING…</translation>
    </message>
    <message>
        <source>MOZOG (ráállás)</source>
        <translation>MOVING (slew)</translation>
    </message>
    <message>
        <source>MOZGÁS ISMERETLEN (%1)</source>
        <translation>MOTION UNKNOWN (%1)</translation>
    </message>
    <message>
        <source>ráállás</source>
        <translation>slew</translation>
    </message>
    <message>
        <source>parkolás</source>
        <translation>parking</translation>
    </message>
    <message>
        <source>Pillér oldal: KELET (a meghajtó szerint)</source>
        <translation>Pier side: EAST (as the driver says)</translation>
    </message>
    <message>
        <source>Pillér oldal: NYUGAT (a meghajtó szerint)</source>
        <translation>Pier side: WEST (as the driver says)</translation>
    </message>
</context>
<context>
    <name>MouseCaptureThread</name>
    <message>
        <source>Nincs jogosultság az egér kezelésére!
Futtasd a programot sudo-val, vagy adj jogot az /dev/input/ eseményekhez!</source>
        <translation>No permission to use the mouse!
Run the program with sudo, or grant access to the /dev/input/ events!</translation>
    </message>
    <message>
        <source>evdev hiba: </source>
        <translation>evdev error: </translation>
    </message>
    <message>
        <source>STOP ÚJRAKÜLDÉSE… MÉG MOZOGHAT!</source>
        <translation>RESENDING STOP… MAY STILL MOVE!</translation>
    </message>
    <message>
        <source>A STOP NEM ÉRT CÉLBA! MOZOGHAT!</source>
        <translation>STOP NOT DELIVERED! MAY MOVE!</translation>
    </message>
    <message>
        <source>AZ EGÉR ELTŰNT, VÁROK RÁ…</source>
        <translation>MOUSE GONE, WAITING FOR IT…</translation>
    </message>
    <message>
        <source>ÁLL (Stop)</source>
        <translation>HALTED (Stop)</translation>
    </message>
    <message>
        <source>ÉSZAK / FEL</source>
        <translation>NORTH / UP</translation>
    </message>
    <message>
        <source>NYUGAT / BALRA</source>
        <translation>WEST / LEFT</translation>
    </message>
    <message>
        <source>DÉL / LE</source>
        <translation>SOUTH / DOWN</translation>
    </message>
    <message>
        <source>KELET / JOBBRA</source>
        <translation>EAST / RIGHT</translation>
    </message>
</context>
<context>
    <name>MouseDetectThread</name>
    <message>
        <source>Nem található egyetlen egér sem a rendszerben!</source>
        <translation>No mouse found on this system!</translation>
    </message>
    <message>
        <source>Nincs jogosultság az /dev/input eszközök olvasására (futtasd sudo-val)!</source>
        <translation>No permission to read the /dev/input devices (run with sudo)!</translation>
    </message>
    <message>
        <source>Eszközfelismerési hiba: </source>
        <translation>Device detection error: </translation>
    </message>
</context>
<context>
    <name>MouseLocator</name>
    <message>
        <source>A kiválasztott egér nem található (/dev/input/event* hiba).
Ellenőrizd a csatlakozást!</source>
        <translation>The chosen mouse was not found (/dev/input/event* error).
Check the connection!</translation>
    </message>
    <message>
        <source>A kiválasztott eszköz nem egér, ezért a program nem foglalja le.
Válaszd ki újra az egeret a &apos;Külső egér kiválasztása&apos; gombbal!</source>
        <translation>The chosen device is not a mouse, so the program does not reserve it.
Choose the mouse again with the &apos;Choose external mouse&apos; button!</translation>
    </message>
    <message>
        <source>A kiválasztott egér helyén most egy másik egér van, ezért a program nem foglalja le.
Csatlakoztasd a kiválasztott egeret, vagy válaszd ki újra a &apos;Külső egér kiválasztása&apos; gombbal!</source>
        <translation>Another mouse is now where the chosen mouse was, so the program does not reserve it.
Plug in the chosen mouse, or choose again with the &apos;Choose external mouse&apos; button!</translation>
    </message>
</context>
<context>
    <name>NightLook</name>
    <message>
        <source>Éjszakai mód</source>
        <translation>Night mode</translation>
    </message>
    <message>
        <source>Piros betűk fekete alapon, hogy a szemed sötéthez szokott maradjon. A választás a következő indításkor is megmarad.</source>
        <translation>Red letters on black, so that your dark-adapted eyes stay that way. The choice is kept for the next start too.</translation>
    </message>
</context>
<context>
    <name>OneShotLink</name>
    <message>
        <source>INDI Socket hiba (%1:%2): %3</source>
        <translation>INDI socket error (%1:%2): %3</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>Beállításfájl (%1): %2, alapértékekkel indulok.</source>
        <translation>Settings file (%1): %2, starting with the defaults.</translation>
    </message>
    <message>
        <source>A beállításfájlt (%1) nem sikerült menteni (%2); a régi maradt meg.</source>
        <translation>Could not save the settings file (%1) (%2); the old one was kept.</translation>
    </message>
    <message>
        <source>nem olvasható</source>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>túl nagy</source>
        <translation>too large</translation>
    </message>
    <message>
        <source>sérült</source>
        <translation>damaged</translation>
    </message>
    <message>
        <source>még nincs</source>
        <translation>none yet</translation>
    </message>
    <message>
        <source>zárolva</source>
        <translation>locked</translation>
    </message>
    <message>
        <source>Beállításfájl (%1): %2, félretettem ide: %3</source>
        <translation>Settings file (%1): %2, moved aside to: %3</translation>
    </message>
    <message>
        <source>nem írható</source>
        <translation>not writable</translation>
    </message>
</context>
<context>
    <name>RateAndTrackingDefinition</name>
    <message>
        <source>Túl hosszú Slew Rate címke rövidítve %1 karakterre (%2 db).</source>
        <translation>Slew rate label too long, shortened to %1 characters (%2 of them).</translation>
    </message>
    <message>
        <source>Túl hosszú nevű Slew Rate kihagyva (%1 db, legfeljebb %2 karakter használható).</source>
        <translation>Slew rate with too long a name left out (%1 of them, at most %2 characters can be used).</translation>
    </message>
    <message>
        <source>Túl sok Slew Rate (%1), csak az első %2 használata.</source>
        <translation>Too many slew rates (%1), only the first %2 used.</translation>
    </message>
</context>
<context>
    <name>ServerCheck</name>
    <message>
        <source>Kérlek add meg az INDI szerver címét (IP vagy név)!</source>
        <translation>Please enter the INDI server&apos;s address (IP or name)!</translation>
    </message>
    <message>
        <source>Érvénytelen port: 1 és 65535 közötti egész szám kell!</source>
        <translation>Invalid port: a whole number from 1 to 65535 is needed!</translation>
    </message>
</context>
<context>
    <name>StartupNotice</name>
    <message>
        <source>A &apos;%1&apos; csomag nem található!

Telepítsd a következő parancssori paranccsal:
sudo apt install %1
vagy:
sudo dnf install libevdev</source>
        <translation>The package &apos;%1&apos; was not found!

Install it with this command:
sudo apt install %1
or:
sudo dnf install libevdev</translation>
    </message>
    <message>
        <source>A program egyik egeret sem tudja megnyitni (%1).
A Mirvalo csomag udev szabálya (%2) a gépnél bejelentkezett felhasználónak hozzáférést ad az egerekhez: telepítsd a csomagot, majd húzd ki és dugd vissza az egeret.
Vagy indítsd el &apos;sudo %3&apos; módon.</source>
        <translation>The program cannot open any mouse (%1).
The udev rule of the Mirvalo package (%2) gives the user logged in at the machine access to mice: install the package, then unplug and plug the mouse back in.
Or start it as &apos;sudo %3&apos;.</translation>
    </message>
</context>
<context>
    <name>UlvasMountProxy</name>
    <message>
        <source>INDI Socket hiba (%1): %2</source>
        <translation>INDI socket error (%1): %2</translation>
    </message>
    <message>
        <source>Slew rate lekérdezési hiba: </source>
        <translation>Slew rate query error: </translation>
    </message>
    <message>
        <source>INDI nem válaszolt a Slew Rate-re, alapértelmezett értékek használata.</source>
        <translation>INDI did not answer for the slew rate, using the default values.</translation>
    </message>
    <message>
        <source>  (szerver: %1:%2, eszköz: &apos;%3&apos; - ellenőrizd, hogy az eszköz csatlakoztatva van-e az Ulvasban!)</source>
        <translation>  (server: %1:%2, device: &apos;%3&apos; - check that the device is connected in Ulvas!)</translation>
    </message>
</context>
<context>
    <name>UlvasProxyGUI</name>
    <message>
        <source>Külső egér kiválasztása</source>
        <translation>Choose external mouse</translation>
    </message>
    <message>
        <source>Vezérlés</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>Rólunk</source>
        <translation>About</translation>
    </message>
    <message>
        <source>evdev hiányzik</source>
        <translation>evdev missing</translation>
    </message>
    <message>
        <source>Jogosultsági figyelmeztetés</source>
        <translation>Permission warning</translation>
    </message>
    <message>
        <source>Kiválasztott eszköz path:
</source>
        <translation>Chosen device path:
</translation>
    </message>
    <message>
        <source>Nincs külső egér kiválasztva!</source>
        <translation>No external mouse chosen!</translation>
    </message>
    <message>
        <source>Irány: </source>
        <translation>Direction: </translation>
    </message>
    <message>
        <source>Követés (Tracking): BEKAPCSOLVA</source>
        <translation>Tracking: ON</translation>
    </message>
    <message>
        <source>Követés (Tracking): KIKAPCSOLVA</source>
        <translation>Tracking: OFF</translation>
    </message>
    <message>
        <source>Hiba</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Az &apos;evdev&apos; könyvtár nem érhető el!</source>
        <translation>The &apos;evdev&apos; library is not available!</translation>
    </message>
    <message>
        <source>Nincs egér kiválasztva</source>
        <translation>No mouse chosen</translation>
    </message>
    <message>
        <source>Előbb válaszd ki a &apos;Külső egér kiválasztása&apos; gombbal, melyik egeret szeretnéd a távcső vezérlésére fenntartani!</source>
        <translation>First choose with the &apos;Choose external mouse&apos; button which mouse you want to reserve for the telescope!</translation>
    </message>
    <message>
        <source>Figyelem</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Kérlek adj meg egy érvényes INDI mechanika nevet!</source>
        <translation>Please enter a valid INDI mount name!</translation>
    </message>
    <message>
        <source>Érvénytelen Port szám!</source>
        <translation>Invalid port number!</translation>
    </message>
    <message>
        <source>Vezérlés Leállítása (Nyomj ESC-et!)</source>
        <translation>Stop Control (Press ESC!)</translation>
    </message>
    <message>
        <source>Vezérlés Indítása</source>
        <translation>Start Control</translation>
    </message>
    <message>
        <source>LEÁLLÍTVA</source>
        <translation>STOPPED</translation>
    </message>
    <message>
        <source>A beállításokat nem sikerült elmenteni a config.ini fájlba!
Ellenőrizd, hogy a munkakönyvtár írható-e.</source>
        <translation>The settings could not be saved to config.ini!
Check that the working folder is writable.</translation>
    </message>
    <message>
        <source>A beállításokat nem sikerült elmenteni a beállításfájlba; a korábbi maradt meg.
Ellenőrizd, hogy a mappája írható-e.</source>
        <translation>The preferences could not be saved to their file; the previous ones were kept.
Check that its folder is writable.</translation>
    </message>
    <message>
        <source>A beállításfájl sérült volt, ezért nem írtam felül: félretettem ide:
%1</source>
        <translation>The preferences file was damaged, so it was not overwritten: it was moved aside to:
%1</translation>
    </message>
    <message>
        <source>Az &apos;evdev&apos; könyvtár nincs telepítve!</source>
        <translation>The &apos;evdev&apos; library is not installed!</translation>
    </message>
    <message>
        <source>Vezérlés fut</source>
        <translation>Control is running</translation>
    </message>
    <message>
        <source>Állítsd le a vezérlést (ESC), mielőtt új egeret választanál ki!</source>
        <translation>Stop control (ESC) before you choose a new mouse!</translation>
    </message>
    <message>
        <source>Kattints a kívánt egérrel... (15 mp)</source>
        <translation>Click with the wanted mouse... (15 s)</translation>
    </message>
    <message>
        <source>Siker</source>
        <translation>Success</translation>
    </message>
    <message>
        <source>Egér kiválasztva:
</source>
        <translation>Mouse chosen:
</translation>
    </message>
    <message>
        <source>Időtúllépés</source>
        <translation>Time-out</translation>
    </message>
    <message>
        <source>Nem érkezett kattintás. Próbáld újra!</source>
        <translation>No click arrived. Try again!</translation>
    </message>
    <message>
        <source>Követés (Tracking): NINCS A MECHANIKÁN</source>
        <translation>Tracking: NOT ON THIS MOUNT</translation>
    </message>
    <message>
        <source>Követés (Tracking): ISMERETLEN</source>
        <translation>Tracking: UNKNOWN</translation>
    </message>
    <message>
        <source>ismeretlen</source>
        <translation>unknown</translation>
    </message>
</context>
</TS>
