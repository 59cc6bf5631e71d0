#!/usr/bin/env python3
# Times fresh unattended installations under Wine: time-install.py BUILD_DIR win64|win32 RUNS [PREFIX_ROOT]
# Uses BUILD_DIR/wine/template-ARCH (made by the ctest prefix fixtures); prints the median and the slowest steps.
import os, subprocess, sys, time, shutil, statistics
build = sys.argv[1]; arch = sys.argv[2]; runs = int(sys.argv[3])
root = sys.argv[4] if len(sys.argv) > 4 else os.path.join(build, 'install-timing-prefixes')
env = dict(os.environ, WINEDEBUG='-all', WINEDLLOVERRIDES='winemenubuilder.exe=d')
totals = []; steps = {}
for i in range(runs):
    prefix = f'{root}/{arch}-{i}'
    subprocess.run(['wineserver', '-k'], env=dict(env, WINEPREFIX=prefix), stderr=subprocess.DEVNULL)
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(['cp', '-a', f'{build}/wine/template-{arch}', prefix], check=True)
    e = dict(env, WINEPREFIX=prefix)
    subprocess.run(['wine', 'cmd', '/c', 'exit'], env=e, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.Popen(['wineserver', '-p'], env=e).wait()
    subprocess.run(['wine', 'reg', 'add', r'HKLM\SYSTEM\CurrentControlSet\Control\Lsa', '/v', 'Authentication Packages', '/t', 'REG_MULTI_SZ', '/d', 'msv1_0', '/f'], env=e, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    start = time.monotonic()
    p = subprocess.Popen(['wine', f'{build}/TnSshServer-Inst.exe', '-site=Lab', '-acceptEULA'], env=e, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    stamps = []
    for raw in p.stdout:
        stamps.append((time.monotonic(), raw.decode('cp1252').rstrip()))
    rc = p.wait(); end = time.monotonic()
    totals.append(end - start)
    prev = start; prevline = '(process start)'
    groups = {}
    for t, line in stamps:
        key = prevline.split("'")[0].strip()
        groups[key] = groups.get(key, 0) + (t - prev)
        prev, prevline = t, line
    groups[prevline.split("'")[0].strip() + ' -> exit'] = end - prev
    for k, v in groups.items(): steps.setdefault(k, []).append(v)
    subprocess.run(['wineserver', '-k'], env=e)
    shutil.rmtree(prefix, ignore_errors=True)
    print(f'run {i}: rc={rc} total={end-start:.3f}s', flush=True)
print(f'median total {statistics.median(totals):.3f}s  (runs: {", ".join(f"{t:.3f}" for t in totals)})')
for k, v in sorted(steps.items(), key=lambda kv: -statistics.median(kv[1]))[:8]:
    print(f'  {statistics.median(v):.3f}s  after "{k}"')
