# Chocolatey: removes the default site of Tandrel SSH Server with the quiet uninstallation its uninstall
# entry names ("QuietUninstallString": the site's uninst.exe, the entry's key name and -unat). The
# uninstaller ends once the site is removed; its exit code tells the outcome.
$ErrorActionPreference = 'Stop'
$keyName = 'Tandrel SSH Server'

[array]$entry = Get-UninstallRegistryKey -SoftwareName "$keyName 6.* (remove only)"
if ($entry.Count -eq 0) {
  Write-Warning "$keyName is not installed."
  return
}

$packageArgs = @{
  packageName    = $env:ChocolateyPackageName
  fileType       = 'exe'
  file           = Join-Path $entry[0].InstallDir 'uninst.exe'
  silentArgs     = "`"$keyName`" -unat"
  # 0: removed; 3010: removed, a restart deletes a file that was in use; 1605: not installed (any more).
  # 1603 (failed) and 1618 (another installation or uninstallation of the site is running) fail the package.
  validExitCodes = @(0, 3010, 1605)
}
Uninstall-ChocolateyPackage @packageArgs
