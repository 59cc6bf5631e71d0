# Chocolatey: installs or upgrades the default site of Tandrel SSH Server 6.31 from the installer beside
# this script. Package parameters are not used: for a named site, change silentArgs to -site=NAME.
$ErrorActionPreference = 'Stop'
$toolsDir = Split-Path -Parent $MyInvocation.MyCommand.Definition

$packageArgs = @{
  packageName    = $env:ChocolateyPackageName
  fileType       = 'exe'
  file           = Join-Path $toolsDir 'TnSshServer-Inst.exe'
  silentArgs     = '-acceptEULA -defaultSite -startService'
  # 0: success; 1-63: success with warnings (bit 16: a Windows restart is recommended).
  # 300 (restart, then run the same command again) and every code above 99 fail the package.
  validExitCodes = @(0..63)
}
Install-ChocolateyInstallPackage @packageArgs

# Bit 16: the installation is complete, full functionality comes with the next restart.
$code = [int]$env:ChocolateyExitCode
if ($code -ge 1 -and $code -le 63 -and ($code -band 16)) {
  Write-Warning 'Tandrel SSH Server: a Windows restart is recommended.'
  $env:ChocolateyExitCode = 3010
}
