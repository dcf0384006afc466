<div class="question">2. „то происходит с мощностью излучени€ лазерного диода при токе накачки выше порогового?</div>
<div class="answers">
<label><input type="radio" name="q2" value="a"> растЄт почти линейно</label><br>
<label><input type="radio" name="q2" value="b"> не мен€етс€</label><br>
<label><input type="radio" name="q2" value="c"> уменьшаетс€</label>
</div>
<!--END-->
q2=a
