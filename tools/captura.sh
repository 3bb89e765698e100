#!/usr/bin/env bash
# Starts the terminal under Xvfb, drives it with xdotool through a list of
# steps and saves screenshots along the way: any screen can be reached, at any
# screen size, in one run.
#
#   tools/captura.sh [-t LARGURAxALTURA] [-p PASTA] [-o SAIDA] [-e SEGUNDOS] PASSO...
#
#   -t  screen size (default 1024x768)
#   -p  folder that holds the data folder (PASTA/data/loja.sqlite): reused and
#       kept, so a store prepared in one run (wizard done, cash open, orders
#       taken) is the starting point of the next. Default: a fresh temporary
#       folder, removed at the end, which starts at the first-run wizard.
#   -o  folder for the screenshots (default /tmp/velmorante-capturas)
#   -e  seconds to wait for the program to start (default 4)
#
# Steps, one argument each, run in order:
#   assistente[:LINGUA[,PIN]]  go through the first-run wizard: language pt, en
#                        or nl (default pt), fiscal module Portugal, manager
#                        "Gerente" with PIN (default 1234), the default zone
#                        with 6 tables. Only on a folder that has no store yet.
#   entrar:PIN           type a PIN on the login screen and press Enter
#   tecla:NOMES          press keys: xdotool key names separated by blanks
#                        ("tecla:Tab Tab space", "tecla:Escape", "tecla:ctrl+a")
#   texto:TEXTO          type a text into the focused field
#   clique:X,Y           left click at screen coordinates X,Y (find them on a
#                        screenshot of the same size: the window fills the screen)
#   rolar:X,Y,N          turn the mouse wheel N notches over X,Y: down for a
#                        positive N, up for a negative one (long pages, lists)
#   espera:SEGUNDOS      wait (decimals allowed), e.g. for a dialog to open
#   foto:NOME            save the whole screen as SAIDA/NOME.png
# Without steps one screenshot, foto:ecra, is taken.
#
# Keys and text go to the window that has the focus, which is the newest
# dialog when one is open. Every step waits 0.4 s after it, so screens can
# settle. Examples:
#   tools/captura.sh -p /tmp/loja assistente:en,4321 entrar:4321 foto:mesas
#   tools/captura.sh -p /tmp/loja -t 1920x1080 entrar:4321 clique:60,740 espera:1 foto:balcao
# (the second run starts from the store the first one prepared).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${CAPTURA_DENTRO:-}" ]; then
    tamanho=1024x768 pasta="" saida=/tmp/velmorante-capturas espera=4
    while getopts "t:p:o:e:" opcao; do
        case $opcao in
            t) tamanho=$OPTARG ;;
            p) pasta=$OPTARG ;;
            o) saida=$OPTARG ;;
            e) espera=$OPTARG ;;
            *) sed -n '2,38p' "$0" >&2; exit 2 ;;
        esac
    done
    shift $((OPTIND - 1))
    [ $# -gt 0 ] || set -- foto:ecra
    bash "$raiz/tools/dependencias.sh" imagemagick xdotool
    [ -x "$raiz/build/velmorante-pos" ] || bash "$raiz/tools/compilar.sh" velmorante-pos
    temporaria=""
    if [ -z "$pasta" ]; then
        pasta=$(mktemp -d) temporaria=$pasta
    fi
    mkdir -p "$pasta" "$saida"
    export CAPTURA_DENTRO=1 CAPTURA_PASTA=$(cd "$pasta" && pwd) CAPTURA_SAIDA=$(cd "$saida" && pwd)
    export CAPTURA_ESPERA=$espera
    estado=0
    xvfb-run -a -s "-screen 0 ${tamanho}x24" bash "$0" "$@" || estado=$?
    [ -z "$temporaria" ] || rm -rf "$temporaria"
    exit $estado
fi

# ---- Inside Xvfb ----
export APPIMAGE="$CAPTURA_PASTA/velmorante.AppImage" # the data folder sits beside it
"$raiz/build/velmorante-pos" >"$CAPTURA_SAIDA/velmorante.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true' EXIT
sleep "$CAPTURA_ESPERA"

# Gives the focus to the newest visible window of the program (a dialog when
# one is open) so keys and text reach it.
focar() {
    local janela
    janela=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | tail -1 || true)
    [ -z "$janela" ] || xdotool windowfocus --sync "$janela" 2>/dev/null || true
}

teclas() { focar; xdotool key --delay 120 "$@"; }
escrever() { focar; xdotool type --delay 60 -- "$1"; }

assistente() {
    local lingua=${1:-pt} pin=${2:-1234} tabs
    case $lingua in
        pt) tabs=0 ;; en) tabs=1 ;; nl) tabs=2 ;;
        *) echo "Língua desconhecida: $lingua (pt, en ou nl)" >&2; exit 2 ;;
    esac
    # Page 1: the focus starts on the first language and the arrows move it
    # along its row; two Tabs reach "Next" (past the fiscal module row).
    local i
    for ((i = 0; i < tabs; i++)); do teclas Right; done
    teclas space Tab Tab space; sleep 0.6
    # Page 2: the focus stays on "Next"; Tab wraps round to the name field.
    teclas Tab; escrever Gerente; teclas Tab; escrever "$pin"; teclas Tab; escrever "$pin"
    teclas Tab Tab space; sleep 0.6
    # Page 3: the default zone as it is; the focus is on "Finish".
    teclas space; sleep 3
}

for passo in "$@"; do
    tipo=${passo%%:*}
    valor=""
    [ "$tipo" = "$passo" ] || valor=${passo#*:}
    case $tipo in
        assistente) assistente "${valor%%,*}" "$( [[ $valor == *,* ]] && echo "${valor#*,}" )" ;;
        entrar) teclas $(echo "$valor" | sed 's/./& /g') Return ;;
        tecla) read -ra nomes <<<"$valor"; teclas "${nomes[@]}" ;;
        texto) escrever "$valor" ;;
        clique) xdotool mousemove --sync "${valor%%,*}" "${valor#*,}" click 1 ;;
        rolar)
            IFS=, read -r x y n <<<"$valor"
            botao=5; [ "$n" -ge 0 ] || { botao=4; n=$((-n)); }
            xdotool mousemove --sync "$x" "$y" click --repeat "$n" --delay 80 "$botao" ;;
        espera) sleep "$valor" ;;
        foto) import -window root "$CAPTURA_SAIDA/$valor.png"; echo "$CAPTURA_SAIDA/$valor.png" ;;
        *) echo "Passo desconhecido: $passo" >&2; exit 2 ;;
    esac
    sleep 0.4
done
