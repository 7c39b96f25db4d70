#!/usr/bin/env bash
# scripts/e2e-month.sh [OUTDIR]: a provider's month, end to end, in a real X
# session driven by the keyboard alone.
#
# Starts its own virtual X server (Xvfb), makes an empty installation (the
# demo installation without provider data, register or month: only the two
# catalogues), starts build/bin/prestadores in it and, through xdotool key
# strokes only, does what a provider does in a month: types the provider's
# data, creates a new month, enters 30 lines of 12 vouchers in the entry
# form with permanent-data boxes and one diagnosis look-up, changes one line
# and deletes another, previews both reports and writes them to PDF files,
# and generates the submission file.  Then it checks the submission file
# with an independent DBF reader (python3-dbfread) and `dbftool verify`, and
# the PDF files with pdftotext.
#
# Every screen it passes is saved as NN-NAME.png in OUTDIR (a new folder
# under /tmp when not given), which it prints first.  It exits non-zero with
# a message at the first failed step or check.  Needs a build (build/bin)
# and the packages of scripts/setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bin=$root/build/bin
start_time=$(date +%s)

out=${1:-$(mktemp -d /tmp/e2e-month.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
echo "e2e-month: screenshots and files in $out"

for tool in Xvfb xdotool pdftotext /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "e2e-month: $tool missing (bash scripts/setup.sh)" >&2; exit 1; }
done
for b in prestadores dbftool xgrab; do
  [ -x "$bin/$b" ] || { echo "e2e-month: $bin/$b missing (build first)" >&2; exit 1; }
done

# --- the session -------------------------------------------------------------

xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

shots=0
shot() {
  shots=$((shots + 1))
  local file
  file=$(printf '%s/%02d-%s.png' "$out" "$shots" "$1")
  "$bin/xgrab" "$file" 2>/dev/null || echo "e2e-month: could not grab $file" >&2
}

fail() {
  echo "e2e-month: FAILED: $*" >&2
  [ -n "${DISPLAY:-}" ] && shot "FALLO"
  exit 1
}

step() { echo "e2e-month: $(($(date +%s) - start_time))s $*"; }

# The id of the visible window whose title matches REGEX, once it has the
# keyboard focus; fails after SECONDS (30).
window() {
  local regex=$1 limit=${2:-30} id focus i
  id=$(timeout "$limit" xdotool search --sync --onlyvisible --name "$regex" 2>/dev/null | tail -1) ||
    fail "no window \"$regex\" after ${limit}s"
  for ((i = 0; i < limit * 10; i++)); do
    focus=$(xdotool getactivewindow 2>/dev/null || true)
    [ "$focus" = "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "window \"$regex\" never got the keyboard focus"
}

# Waits until no visible window's title matches REGEX.
gone() {
  local regex=$1 limit=${2:-30} i
  for ((i = 0; i < limit * 10; i++)); do
    xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window \"$regex\" still open after ${limit}s"
}

# Fails when a message box is open: a check refused something.
no_message() {
  if xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; then
    fail "unexpected message box \"$1\""
  fi
}

keys() { xdotool key --delay 60 "$@"; }
typ() { xdotool type --delay 40 -- "$1"; }

# Types VALUE into the field with the focus and moves on: by itself when
# VALUE fills the field's WIDTH positions, with Tab otherwise.
field() {
  local value=$1 width=$2
  [ -n "$value" ] && typ "$value"
  if [ "${#value}" -lt "$width" ]; then keys Tab; fi
}

# --- an empty installation -----------------------------------------------------

step "installation"
QT_QPA_PLATFORM=offscreen "$bin/prestadores" --setup-demo "$out/instalacion" >/dev/null 2>&1 ||
  fail "prestadores --setup-demo"
work=$out/instalacion/Rudizoravudezoreru/Prestadores
datos=$work/Datos
# Only the catalogues stay: the program creates Personal and Archivos empty.
find "$datos" -maxdepth 1 -type f ! -iname 'Nomencla.*' ! -iname 'Diagnos.*' -delete
rm -f "$work/Enviados/"*
home=$out/home
mkdir -p "$home/Documents"

# The month: this one, unless the demo month would be it (January).
year=$(date +%Y)
month=$((10#$(date +%m)))
[ "$month" -eq 1 ] && month=2
codes=(ENE FEB MAR ABR MAY JUN JUL AGO SET OCT NOV DIC)
nombre=FAC${codes[$((month - 1))]}$year
mm=$(printf '%02d' "$month")

step "X server"
source scripts/x-session.sh
start_x_session "$out" 1280x800 --wm || fail "Xvfb did not start (see $out/xvfb.log)"

step "start"
# Its own runtime folder: the one-copy lock of a program the user runs
# already does not stop this one.
mkdir -p -m 700 "$out/run"
(cd "$work" && HOME=$home XDG_RUNTIME_DIR=$out/run exec "$bin/prestadores" >"$out/prestadores.log" 2>&1) &
app_pid=$!
main=$(timeout 30 xdotool search --sync --onlyvisible --name 'Trabajando Con El Prestador' | head -1) ||
  fail "the main window did not open"
sleep 2.5  # the logo goes after 2 seconds
shot principal

# --- provider data -------------------------------------------------------------

step "provider data"
keys alt+p d
window 'Registraci' >/dev/null
shot personales
field 25 4
field 123456 6
field 'gomez carlos alberto' 30
field 'av. de los alamos' 30
field 1450 5
field '' 3
field '' 3
field 5500 8
field 'villa serena' 25
field 'olmedal' 20
field 0261 5
field 4231234 12
shot personales-cargado
keys alt+a
gone 'Registraci'
timeout 10 xdotool search --sync --name 'GOMEZ CARLOS ALBERTO' >/dev/null ||
  fail "the main window's title does not show the provider's name"
shot principal-prestador

# --- a new month ---------------------------------------------------------------

step "new month $nombre"
keys alt+c m
window 'Mantenimiento De Facturaciones' >/dev/null
shot registro
keys alt+n
window 'Nuevo Archivo De Facturaci' >/dev/null
field "$mm" 2
shot nueva
field "$year" 4
gone 'Nuevo Archivo De Facturaci'
[ -f "$datos/$nombre.dbf" ] || [ -f "$datos/$nombre.DBF" ] || fail "$nombre.dbf was not created"
shot registro-mes

# --- the month's vouchers ----------------------------------------------------------

# Record count of a table, from its header (the program has it open).
records() { od -An -tu4 -j4 -N4 "$1" | tr -d ' '; }
factu=$(ls "$datos"/"$nombre".[dD][bB][fF])

# The 30 lines: voucher v (1..12) of locality 1 (v <= 6) or 47 has 3 lines
# (v <= 6) or 2, dated day v+1 of the month; line k is given hour, amount,
# code and quantity from v and k.  Written to lines.csv for the checks.
echo "codloc,nrobono,fecha,hora,importe,diag1,digito,codigo,cant" >"$out/lines.csv"
linea() {  # v k
  local v=$1 k=$2
  L_LOC=$((v <= 6 ? 1 : 47))
  L_BONO=$((1000 + 7 * v))
  L_FECHA=$(printf '%02d%s%s' $((v + 1)) "$mm" "$year")
  L_HORA=$(((8 + v) * 100 + 10 * k))
  L_IMPORTE="$((100 * v + 10 * k)).5"
  L_DIAG=$(printf 'A%03d' $((5 + v)))
  L_DIGITO=0
  L_CODIGO=$((10101 + 101 * ((v + k) % 6)))
  if [ "$v" -eq 12 ] && [ "$k" -eq 2 ]; then L_DIGITO=1 L_CODIGO=10108; fi
  L_CANT=$k
}

step "voucher list"
keys alt+m
window 'Mantenimiento De Facturaci[^o]' >/dev/null
shot bonos-vacio
keys alt+a
window 'Carga de Bonos' >/dev/null
# The permanent-data boxes of locality, voucher and date: the form's last
# tab stops (boxes 1 to 12; the read-only texts after them take no focus),
# reached backwards from the locality field.
for ((i = 0; i < 12; i++)); do keys shift+Tab; done
keys space Tab space Tab Tab space
for ((i = 0; i < 9; i++)); do keys Tab; done
shot practicas-cajas

n=0
for v in $(seq 1 12); do
  lines=$((v <= 6 ? 3 : 2))
  for k in $(seq 1 "$lines"); do
    linea "$v" "$k"
    if [ "$k" -eq 1 ]; then
      field "$L_LOC" 2
      field "$L_BONO" 8
      field '' 2
      field "$L_FECHA" 8
    else
      keys Tab Tab Tab Tab  # kept from the line before
    fi
    field "$L_HORA" 4
    field "$L_IMPORTE" 9
    field '' 6       # percentage
    field '' 4       # prescriber
    field '' 5
    if [ "$v" -eq 5 ] && [ "$k" -eq 1 ]; then
      # Diagnosis 1 from the look-up (F2): searched by description.
      keys F2
      window 'Consulta y Selecci' >/dev/null
      keys shift+Tab
      typ asma
      shot busca-diagnostico
      keys alt+a
      gone 'Consulta y Selecci'
      L_DIAG=A002
    else
      field "$L_DIAG" 4
    fi
    field '' 5
    field '' 5
    field '' 5
    field '' 5
    field "$L_DIGITO" 2
    field "$L_CODIGO" 8
    field "$L_CANT" 3
    n=$((n + 1))
    echo "$L_LOC,$L_BONO,$L_FECHA,$L_HORA,$L_IMPORTE,$L_DIAG,$L_DIGITO,$L_CODIGO,$L_CANT" >>"$out/lines.csv"
    for ((i = 0; i < 100; i++)); do
      [ "$(records "$factu")" -ge "$n" ] && break
      sleep 0.1
    done
    no_message 'Atenci'
    [ "$(records "$factu")" -eq "$n" ] || fail "line $n (voucher $L_BONO) was not stored"
    [ "$n" -eq 1 ] && shot practicas-linea1
  done
done
shot practicas-30
keys alt+s
gone 'Carga de Bonos'
window 'Mantenimiento De Facturaci[^o]' >/dev/null
shot bonos-30

# Finds a voucher from the search fields below the list: its first line
# becomes the current one.  The list is opened afresh first, so that the
# focus is on the list and Tab reaches the search fields.
busca() {  # LOC BONO
  keys alt+s
  window 'Mantenimiento De Facturaciones' >/dev/null
  keys alt+m
  window 'Mantenimiento De Facturaci[^o]' >/dev/null
  keys Tab
  field "$1" 4
  field "$2" 8
}

step "change and deletion"
busca 1 1014
shot bonos-buscado
keys alt+m
window 'Carga de Bonos' >/dev/null
keys Tab Tab Tab Tab Tab
typ 2500
shot practicas-cambio
keys alt+a
gone 'Carga de Bonos'
window 'Mantenimiento De Facturaci[^o]' >/dev/null
busca 47 1077
keys alt+e
window 'Atenci' >/dev/null
shot elimina-pregunta
keys s
gone 'Atenci'
sleep 0.5
shot bonos-29
keys alt+s
gone 'Mantenimiento De Facturaci[^o]'
window 'Mantenimiento De Facturaciones' >/dev/null
shot registro-29

# The report's preview (maximized, titled with the report's document name):
# it must open in front of the register, with the keyboard, while the
# register stays open beneath it.  Fails otherwise.
preview() {
  local i w width
  for ((i = 0; i < 300; i++)); do
    for w in $(xdotool search --onlyvisible --name 'Listado De Facturaci' 2>/dev/null); do
      width=$(xdotool getwindowgeometry "$w" | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
      if [ "${width:-0}" -ge 1000 ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]; then
        xdotool search --onlyvisible --name 'Mantenimiento De Facturaciones' >/dev/null 2>&1 ||
          fail "the register closed under the preview"
        return 0
      fi
    done
    sleep 0.1
  done
  if xdotool search --onlyvisible --name 'Listado De Facturaci' >/dev/null 2>&1; then
    fail "the preview is not in front: \"$(xdotool getactivewindow getwindowname 2>/dev/null)\" has the keyboard"
  fi
  fail "no preview window"
}

# Waits for the report's preview in front and saves it as NAME.
report_preview() {
  preview
  sleep 0.5
  shot "$1"
}

# Prints the previewed report to a PDF file in the documents folder, closes
# the preview with Escape and expects the register back.  NAME is for the
# screenshots.
to_pdf() {
  keys ctrl+p
  local i
  for ((i = 0; i < 300; i++)); do
    if xdotool search --onlyvisible --name '^Imprimir$' >/dev/null 2>&1; then
      shot "$1-imprimir"
      keys Return
      break
    fi
    xdotool search --onlyvisible --name 'Guardar Informe' >/dev/null 2>&1 && break
    sleep 0.1
  done
  window 'Guardar Informe' >/dev/null
  shot "$1-guardar"
  keys Return
  window 'Archivo PDF' >/dev/null
  shot "$1-guardado"
  keys Return
  gone 'Archivo PDF'
  preview
  keys Escape
  gone 'Listado De Facturaci'
  window 'Mantenimiento De Facturaciones' >/dev/null
}

step "detail report"
keys alt+i Return
window 'Configurar Impresora' >/dev/null
# "Archivo PDF", the last printer offered, whatever printers there are.
keys End
shot impresora
keys Return
report_preview detalle
to_pdf detalle

step "summary report"
keys alt+i alt+i Return
window 'Atenci' >/dev/null
shot resumen-pregunta
keys Return
report_preview resumen
to_pdf resumen

step "submission"
# Early in the month some lines are dated after today: the pre-check then
# offers its findings first, and No goes on to the submission.
if "$bin/dbftool" revisar "$datos" "$nombre" >"$out/revisar.txt"; then
  keys alt+g
else
  keys alt+g
  window 'Atenci' >/dev/null
  shot revisar-oferta
  keys n
  sleep 0.5
fi
window 'Atenci' >/dev/null
shot envio-pregunta
keys s
sleep 0.5
window 'Atenci' >/dev/null
shot envio-generado
keys Return
gone 'Atenci'
window 'Mantenimiento De Facturaciones' >/dev/null
sleep 0.5
shot registro-enviado
keys alt+s
gone 'Mantenimiento De Facturaciones'

step "exit"
keys alt+i s
window 'Seleccione' >/dev/null
keys s
for ((i = 0; i < 100; i++)); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
app_pid=""

# --- the checks ------------------------------------------------------------------

step "checks"
envio=$(printf '025123456%s%05d.DBF' "$nombre" 29)
[ -f "$work/Enviados/$envio" ] || fail "no submission file $envio in Enviados: $(ls "$work/Enviados")"
"$bin/dbftool" verify "$work/Enviados/$envio" >"$out/verify-envio.txt" ||
  fail "dbftool verify $envio: $(cat "$out/verify-envio.txt")"
"$bin/dbftool" verify "$factu" >"$out/verify-mes.txt" || fail "dbftool verify $nombre: $(cat "$out/verify-mes.txt")"
detalle=$(ls "$home"/Documents/*etalle*.pdf 2>/dev/null | head -1)
resumen=$(ls "$home"/Documents/*esumen*.pdf 2>/dev/null | head -1)
[ -n "$detalle" ] || fail "no detail PDF in $home/Documents"
[ -n "$resumen" ] || fail "no summary PDF in $home/Documents"
pdftotext -layout "$detalle" "$out/detalle.txt"
pdftotext -layout "$resumen" "$out/resumen.txt"
/usr/bin/python3 - "$work/Enviados/$envio" "$out/lines.csv" "$out/detalle.txt" "$out/resumen.txt" <<'PY' || fail "checks (above)"
import csv, datetime, re, sys
from decimal import Decimal
from dbfread import DBF

envio, lines_csv, detalle_txt, resumen_txt = sys.argv[1:]
bad = []

lines = list(csv.DictReader(open(lines_csv)))
# The keyboard changed the amount of voucher 1014's first line and deleted
# voucher 1077's first line.
first = {}
for l in lines:
    first.setdefault((l["codloc"], l["nrobono"]), l)
first[("1", "1014")]["importe"] = "2500"
lines.remove(first[("47", "1077")])
# Submission order: locality, voucher, then as stored.
lines.sort(key=lambda l: (int(l["codloc"]), int(l["nrobono"])))

table = DBF(envio, load=True, encoding="latin-1")  # CRC holds binary bytes
if len(table.records) != len(lines):
    bad.append(f"{envio}: {len(table.records)} records, expected {len(lines)}")
for i, (r, l) in enumerate(zip(table.records, lines), 1):
    want = {
        "CODLOC": int(l["codloc"]), "NROBONO": int(l["nrobono"]), "BARRA": 0,
        "FECHA": datetime.datetime.strptime(l["fecha"], "%d%m%Y").date(),
        "HORA": int(l["hora"]), "CANT": int(l["cant"]), "DIGITO": int(l["digito"]),
        "CODIGO": int(l["codigo"]), "IMPORTE": Decimal(l["importe"]),
        "DIAG1": l["diag1"], "DIAG2": "", "CODPRE": 25, "MATPRE": 123456,
    }
    for f, v in want.items():
        got = r[f]
        if f == "IMPORTE":
            got = Decimal(str(got)).quantize(Decimal("0.01"))
            v = v.quantize(Decimal("0.01"))
        if got != v:
            bad.append(f"record {i}: {f} is {got!r}, expected {v!r}")
    if not r["CRC"].strip():
        bad.append(f"record {i}: no integrity code")

def money(x):  # "@E" picture: point for thousands, comma for decimals
    s = f"{x:,.2f}"
    return s.replace(",", "_").replace(".", ",").replace("_", ".")

total = sum(Decimal(l["importe"]) for l in lines)
cant = sum(int(l["cant"]) for l in lines)
det = open(detalle_txt).read()
if not re.search(r"Total de Resgistros :\s+%d\b" % len(lines), det):
    bad.append(f"detail: no 'Total de Resgistros :' {len(lines)}")
if not re.search(r"Total Importe\s+:\s+%s\b" % re.escape(money(total)), det):
    bad.append(f"detail: no 'Total Importe' {money(total)}")
if "Corresponde a la Facturación Mensual" not in det or "GOMEZ CARLOS ALBERTO" not in det:
    bad.append("detail: title or provider missing")
res = open(resumen_txt).read()
m = re.search(r"Total General\s+(\S+)\s+(\S+)", res)
if not m or m.group(1) != str(cant) or m.group(2) != money(total):
    bad.append(f"summary: 'Total General' line is {m.group(0) if m else None!r}, "
               f"expected {cant} and {money(total)}")
if "Para Ser Presentado a La Varenta" not in res:
    bad.append("summary: second title line missing")

for b in bad:
    print("e2e-month:", b, file=sys.stderr)
print(f"e2e-month: {len(table.records)} records checked, total {money(total)}, quantity {cant}")
sys.exit(1 if bad else 0)
PY

step "passed ($shots screenshots in $out)"
